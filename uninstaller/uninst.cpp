// The uninstaller's program block; the build names the product line (UNINSTALL_TARN or
// UNINSTALL_CORVO).
#include <cstdio>
#include <cstring>

#include "forms/display.h"
#include "uninstaller/program.h"
#include "uninstaller/versionblock.h"

namespace {

// The choice is made at compile time; CORVO is tested first, so it wins if both macros are
// defined.
const TBuildValues& ThisBuild() {
#if defined(UNINSTALL_CORVO)
  return CorvoBuild();
#elif defined(UNINSTALL_TARN)
  return TarnBuild();
#else
#error "build with UNINSTALL_TARN or UNINSTALL_CORVO"
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const TBuildValues& build = ThisBuild();
  // Handled ahead of the display check, so the version prints even where no display is available.
  // The match needs exactly one argument: "--version x" falls through to the usage text and exit
  // code 2.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs(VersionBlockText(build).c_str(), stdout);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "usage: %s [--version]\n", build.VersionBlock.InternalName.c_str());
    return 2;
  }
  if (const auto missing = MissingDisplay()) {
    std::fprintf(stderr, "%s: %s\n", build.VersionBlock.InternalName.c_str(), missing->c_str());
    return 1;
  }
  return RunUninstaller(build);
}
