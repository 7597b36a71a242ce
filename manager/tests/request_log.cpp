/*
 * Mirrors the program folder with symbolic links and puts a shell script in rundll's place. The
 * script adds its second argument to a text file and then runs the real rundll with all its
 * arguments; Take reads that file and removes it.
 */
#include "manager/tests/request_log.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/files/machine.h"

namespace fs = std::filesystem;

namespace mgrtest {

RequestLog::RequestLog() {
  static std::atomic<int> serial{0};
  const fs::path real = machine::ProgramDir();
  // Process id and serial number keep logs that live at the same time apart; a folder left under
  // the same name is cleared first.
  const fs::path dir =
      fs::temp_directory_path() / ("tarn-requests-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(real)) {
    if (entry.path().filename() != "rundll") fs::create_symlink(entry.path(), dir / entry.path().filename());
  }
  // With exec the real rundll replaces the shell, so the caller gets its exit status.
  std::ofstream(dir / "rundll") << "#!/bin/sh\necho \"$2\" >> '" << (dir / "requests").string() << "'\nexec '"
                                << (real / "rundll").string() << "' \"$@\"\n";
  fs::permissions(dir / "rundll", fs::perms::owner_all);
  dir_ = dir.string();
}

RequestLog::~RequestLog() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::vector<std::string> RequestLog::Take() {
  const fs::path log = fs::path(dir_) / "requests";
  std::vector<std::string> words;
  // Without a request since the last call there is no file, and the result is empty.
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) words.push_back(line);
  std::error_code ignored;
  fs::remove(log, ignored);
  return words;
}

void RequestLog::BreakRundll() { fs::remove(fs::path(dir_) / "rundll"); }

}  // namespace mgrtest
