// Removal step 6: the .inf files that the driver database keeps for the driver.
#include <fstream>
#include <string>

#include "platform/files/files.h"
#include "uninstaller/names.h"
#include "uninstaller/removal_steps.h"

namespace fs = std::filesystem;

namespace {

// Reads line by line up to the first that names the driver module; a read failure stops the
// removal, since the file may well be one of the driver's.
bool MentionsDriverModule(const TBuildValues& build, const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ERemoveError(build.Product, ERemoveError::InfFiles);
  std::string line;
  while (std::getline(in, line)) {
    if (ContainsName(line, DriverModuleFile)) return true;
  }
  if (in.bad()) throw ERemoveError(build.Product, ERemoveError::InfFiles);
  return false;
}

void RemoveMatching(const TBuildValues& build, const fs::path& dir, const char* mask) {
  for (const auto& file : FindFiles(dir, mask)) {
    if (MentionsDriverModule(build, file.path) && !DeleteFileA(file.path)) {
      throw ERemoveError(build.Product, ERemoveError::InfFiles);
    }
  }
}

}  // namespace

void RemoveDriverInfFiles(const TBuildValues& build, const fs::path& windowsDir) {
  const fs::path infDir = windowsDir / "inf";
  RemoveMatching(build, infDir, OemInfMask);
  RemoveMatching(build, infDir / "other", AnyInfMask);
}
