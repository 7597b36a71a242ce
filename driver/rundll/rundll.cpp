// Stand-in for the system's rundll: "rundll MODULE,ENTRY REST..." loads MODULE from the system
// directory and calls ENTRY with the rest of the command line, as
//   void ENTRY(HWND window, HINSTANCE module, const char* commandTail, int show).
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "platform/files/stdout_check.h"
#include "platform/shell/shell.h"

namespace {

using RundllEntry = void (*)(HWND, HINSTANCE, const char*, int);

int Fail(const std::string& text) {
  std::fprintf(stderr, "rundll: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  CheckStandardOutputAtExit("rundll");  // for what the entry it calls prints
  if (argc < 2) return Fail("usage: rundll MODULE,ENTRY [ARGUMENTS...]");
  const std::string target = argv[1];
  const auto comma = target.find(',');
  if (comma == std::string::npos || comma == 0 || comma + 1 == target.size()) {
    return Fail("expected MODULE,ENTRY but got \"" + target + "\"");
  }
  const std::string moduleName = target.substr(0, comma);
  const std::string entryName = target.substr(comma + 1);
  if (moduleName.find_first_of("/\\") != std::string::npos) {
    return Fail("the module must be a file of the system directory: " + moduleName);
  }

  const auto path = FindNoCase(machine::SystemDir(), moduleName);
  if (!path) return Fail("module " + moduleName + " not found in " + machine::SystemDir().string());
  FileInUse hold(*path);  // a loaded module is in use: nobody may delete it
  void* module = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return Fail("module " + moduleName + " cannot be loaded: " + dlerror());
  auto entry = reinterpret_cast<RundllEntry>(dlsym(module, entryName.c_str()));
  if (entry == nullptr) return Fail("module " + moduleName + " has no entry " + entryName);

  std::string tail;
  for (int i = 2; i < argc; ++i) {
    if (i > 2) tail += ' ';
    tail += argv[i];
  }
  entry(0, reinterpret_cast<HINSTANCE>(module), tail.c_str(), SW_SHOWDEFAULT);
  return 0;
}
