#include "uninstaller/windirs.h"

#include <string>

#include "platform/files/files.h"

namespace {

using DirectoryQuery = UINT (*)(char*, UINT);

// Read into the usual 256-character buffer; a longer directory is read again at the size the
// call asks for instead of being cut off.
std::filesystem::path ReadDirectory(DirectoryQuery query) {
  std::string dir(256, '\0');
  UINT length = query(dir.data(), static_cast<UINT>(dir.size()));
  while (length >= dir.size()) {
    dir.resize(length);
    length = query(dir.data(), static_cast<UINT>(dir.size()));
  }
  dir.resize(length);
  return dir;
}

}  // namespace

std::filesystem::path SystemDirectory() { return ReadDirectory(GetSystemDirectoryA); }
std::filesystem::path WindowsDirectory() { return ReadDirectory(GetWindowsDirectoryA); }
