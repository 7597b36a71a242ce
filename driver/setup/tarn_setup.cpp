// tarn-setup: lays down (or checks) the card's installation on the machine root.
//   tarn-setup install [--cards N] [--line tarn|corvo] [--root DIR]
//   tarn-setup status [--line tarn|corvo] [--root DIR]   exit 0 complete, 1 partial, 3 absent
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/setup/install_items.h"
#include "platform/files/machine.h"
#include "platform/files/stdout_check.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tarn-setup install [--cards N] [--line tarn|corvo] [--root DIR]\n"
               "       tarn-setup status [--line tarn|corvo] [--root DIR]\n");
  return 2;
}

int Install(const tarnsetup::Options& options) {
  std::string error;
  if (!tarnsetup::FoldersCanBeMade() || !machine::MakeRoot(&error)) {
    if (!error.empty()) std::fprintf(stderr, "tarn-setup: %s\n", error.c_str());
    std::fprintf(stderr, "tarn-setup: nothing was installed\n");
    return 1;
  }
  const auto items = tarnsetup::InstallationItems(options);
  if (!tarnsetup::NothingInTheWay(items)) {
    std::fprintf(stderr, "tarn-setup: nothing was installed\n");
    return 1;
  }
  int failed = 0;
  for (const auto& item : items) {
    if (!item.install()) ++failed;
  }
  if (!tarnsetup::WriteDefaultHardware(options.cards)) ++failed;
  if (failed) {
    std::fprintf(stderr, "tarn-setup: %d item(s) could not be installed\n", failed);
    return 1;
  }
  std::printf("installed on %s\n", machine::Root().c_str());
  return 0;
}

// An item of the wrong kind (a folder where a file belongs) is named on standard error and is
// not present: the card cannot use it.
int Status(const tarnsetup::Options& options) {
  int present = 0, total = 0;
  const auto items = tarnsetup::InstallationItems(options);
  const bool clear = tarnsetup::NothingInTheWay(items);
  for (const auto& item : items) {
    const bool blocked = !item.obstacle().empty();
    const bool here = !blocked && item.present();
    std::printf("%s %s\n", blocked ? "blocked" : here ? "present" : "missing", item.description.c_str());
    present += here;
    ++total;
  }
  if (present == total && clear) return 0;
  return present == 0 ? 3 : 1;
}

// Only an installation makes a new machine; any other command needs an existing one.
bool UseRoot(const std::string& command) {
  std::string error;
  if (command == "install" || machine::CheckRoot(&error)) return true;
  std::fprintf(stderr, "tarn-setup: %s\n", error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  CheckStandardOutputAtExit("tarn-setup");
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  tarnsetup::Options options;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--cards" && hasValue && command == "install") {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*end != 0 || n < 1 || n > 4) {
        std::fprintf(stderr, "tarn-setup: --cards takes a number from 1 to 4\n");
        return 2;
      }
      options.cards = static_cast<int>(n);
    } else if (arg == "--line" && hasValue) {
      const std::string line = argv[++i];
      if (line != "tarn" && line != "corvo") return Usage();
      options.line = line == "corvo" ? tarnsetup::Line::Corvo : tarnsetup::Line::Tarn;
    } else if (arg == "--root" && hasValue) {
      machine::SetRoot(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (command != "install" && command != "status") return Usage();
  if (!UseRoot(command)) return 1;
  return command == "install" ? Install(options) : Status(options);
}
