/*
 * Sets up registry keys and files for the uninstaller tests and reads them back. The writing
 * functions report a registry failure as a failure of the running test, while the lookups simply
 * answer false. Each registry function closes the key it opened before it returns, so callers hold
 * no handles. FileTree turns a folder into a map that can be compared with ==, which lets a test
 * check a whole machine at once.
 */
#include "uninstaller/tests/machine_helpers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace uninsttest {

// An existing key is opened, not replaced, so a second call adds values to those already there.
// With no values it just creates the key.
void WriteKey(HKEY root, const std::string& path, const StringValues& values) {
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS)
      << path;
  for (const auto& [name, text] : values) {
    // The size includes the terminating null, as REG_SZ data requires: "256" is written as 4
    // bytes. EXPECT does not return on failure, so the key is still closed below.
    EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
}

void WriteDwordValue(HKEY root, const std::string& path, const std::string& name, DWORD value) {
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                           sizeof value),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = 0;
  // Any error counts as absent, not just a missing key.
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

bool ValueExists(HKEY root, const std::string& path, const std::string& name) {
  HKEY key = 0;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // With all the output pointers null the query only asks whether the value is there, whatever its
  // type or size.
  const bool found =
      RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(key);
  return found;
}

void WriteFile(const fs::path& path, const std::string& text) {
  // Creates the missing parent folders first, since opening the stream would not.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::map<std::string, std::string> FileTree(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // rfind at position 0 is a prefix test, so files whose names continue after "registry.db" are
    // skipped too.
    if (!entry.is_regular_file() || name.rfind("registry.db", 0) == 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string line, text;
    while (std::getline(in, line)) {
      // Erasing a section may leave blank lines behind, and these should not count as a
      // difference. "a\n\nb" and "a\nb\n" both become "a\nb\n", as a missing last newline is added
      // too.
      if (!line.empty() && line != "\r") text += line + "\n";
    }
    tree[fs::relative(entry.path(), dir).string()] = text;
  }
  return tree;
}

}  // namespace uninsttest
