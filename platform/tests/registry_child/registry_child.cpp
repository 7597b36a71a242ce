// A second process for the registry's cross-process tests:
//   registry_test_child write ROOT KEY PREFIX COUNT
// sets COUNT DWORD values PREFIX0, PREFIX1, ... under HKEY_LOCAL_MACHINE\KEY of machine root ROOT,
// each in its own write, and prints the number of each completed write on a line of its own.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files/machine.h"
#include "platform/registry/registry.h"

int main(int argc, char** argv) {
  if (argc != 6 || std::string(argv[1]) != "write") {
    std::fprintf(stderr, "usage: registry_test_child write ROOT KEY PREFIX COUNT\n");
    return 2;
  }
  machine::SetRoot(argv[2]);
  HKEY key = 0;
  LONG r = RegCreateKeyExA(HKEY_LOCAL_MACHINE, argv[3], 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr);
  const DWORD count = static_cast<DWORD>(std::atoi(argv[5]));
  for (DWORD i = 0; r == ERROR_SUCCESS && i < count; ++i) {
    const std::string name = argv[4] + std::to_string(i);
    r = RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), sizeof i);
    if (r == ERROR_SUCCESS) {
      std::printf("%u\n", i);
      std::fflush(stdout);
    }
  }
  if (r != ERROR_SUCCESS) std::fprintf(stderr, "write failed: %d\n", static_cast<int>(r));
  return r == ERROR_SUCCESS ? 0 : 1;
}
