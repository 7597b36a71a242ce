// tarnreg: the registry of a machine root from the command line.
//   tarnreg [--root DIR] export [KEY] | import FILE | query KEY [VALUE] | delete KEY [VALUE]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/machine.h"
#include "platform/files/stdout_check.h"
#include "platform/registry/regfile.h"
#include "platform/registry/registry.h"

namespace {

// Returns 2, which tells a wrong command line apart from a command that failed, which returns 1.
int Usage() {
  std::cerr << "usage: tarnreg [--root DIR] export [KEY]\n"
               "       tarnreg [--root DIR] import FILE\n"
               "       tarnreg [--root DIR] query KEY [VALUE]\n"
               "       tarnreg [--root DIR] delete KEY [VALUE]\n"
               "KEY starts with HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER or HKEY_CLASSES_ROOT\n"
               "(or HKLM, HKCU, HKCR). The machine root is TARN_ROOT unless --root is given.\n";
  return 2;
}

// A fault of the database itself has been named on standard error by the registry already.
int Fail(const std::string& what, LONG code) {
  std::cerr << "tarnreg: " << what << ": " << registry::DescribeError(code) << "\n";
  return 1;
}

// Opens KEY as given on the command line.
LONG OpenArg(const std::string& path, HKEY* key) {
  // On success the caller owns the key and has to close it. A path without a known root name gives
  // ERROR_BAD_PATHNAME before the registry is asked.
  HKEY root = 0;
  std::string subKey;
  if (!registry::SplitRootPath(path, &root, &subKey)) return ERROR_BAD_PATHNAME;
  return RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, key);
}

// The text of path (every root when empty), or 1 with the error, naming the key or value at fault
// when the registry holds one that REGEDIT4 text cannot give back.
int ExportText(const std::string& path, bool subtree, std::string* text) {
  std::string refused;
  const LONG r = registry::ExportText(path, text, subtree, &refused);
  if (r == ERROR_SUCCESS) return 0;
  // An empty refused means the registry call itself failed, and the code explains it. Otherwise
  // the text already holds the full path and the reason, and the code would add nothing.
  if (refused.empty()) return Fail(path.empty() ? "export" : path, r);
  std::cerr << "tarnreg: " << refused << "\n";
  return 1;
}

int Export(const std::vector<std::string>& args) {
  std::string text;
  // The whole text is built before the first character is printed, so a refused export leaves
  // standard output empty.
  if (int rc = ExportText(args.empty() ? "" : args[0], true, &text); rc != 0) return rc;
  std::cout << text;
  return 0;
}

int Import(const std::string& file) {
  // The error code overload does not throw; a file that is missing falls through to the check of
  // the stream below. Folders are sorted out first because opening one for reading can succeed on
  // Linux and would then look like an empty file.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) {
    std::cerr << "tarnreg: " << file << ": is a folder, not a REGEDIT4 file\n";
    return 1;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "tarnreg: " << file << ": cannot be read\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  registry::ImportError error;
  const LONG r = registry::ImportText(text.str(), &error);
  if (r == ERROR_SUCCESS) return 0;
  if (error.line == 0) return Fail(file, r);
  std::cerr << "tarnreg: " << file << ":" << error.line << ": " << error.message
            << "; nothing was imported\n";
  return 1;
}

std::string DataText(DWORD type, const std::string& data) {
  // Stops at the first zero byte, so the terminator stored with a string is not printed.
  if ((type == REG_SZ || type == REG_EXPAND_SZ)) return std::string(data.c_str());
  // A DWORD of the wrong size is not forced into a number but shown as hex below.
  if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
    DWORD v = 0;
    std::memcpy(&v, data.data(), sizeof v);
    return std::to_string(v);
  }
  std::string hex;
  // Room for a comma, two digits and the terminator. The cast to unsigned char keeps bytes from 80
  // up from being widened as negative numbers.
  char byte[4];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : ",%02x", static_cast<unsigned char>(data[i]));
    hex += byte;
  }
  return hex;
}

// One value's data: strings as text, DWORDs in decimal, anything else as hex bytes.
int QueryValue(HKEY key, const std::string& path, const std::string& name) {
  DWORD type = 0;
  DWORD size = 0;
  // Asks for the size first, without a buffer, then reads into a string of that size. If the first
  // call fails the second is skipped and its code is reported.
  LONG r = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
  std::string data(size, '\0');
  if (r == ERROR_SUCCESS) {
    r = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  }
  if (r != ERROR_SUCCESS) return Fail(path + " " + name, r);
  std::cout << DataText(type, data) << "\n";
  return 0;
}

// The key's own values as export writes them, then its subkeys by name.
int QueryKey(const std::string& path) {
  std::string text;
  std::vector<std::string> subkeys;
  if (int rc = ExportText(path, false, &text); rc != 0) return rc;
  // Fetched before anything is printed, so a failure here gives no partial answer.
  if (LONG r = registry::SubkeyNames(path, &subkeys); r != ERROR_SUCCESS) return Fail(path, r);
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the REGEDIT4 header
  while (std::getline(lines, line)) {
    // Drops the key's own heading and the blank lines, which leaves the values.
    if (!line.empty() && line.front() != '[') std::cout << line << "\n";
  }
  // The backslash at the end tells a subkey from a value line, as in Veltra\.
  for (const auto& name : subkeys) std::cout << name << "\\\n";
  return 0;
}

int Query(const std::vector<std::string>& args) {
  if (args.size() == 1) return QueryKey(args[0]);
  HKEY key = 0;
  if (LONG r = OpenArg(args[0], &key); r != ERROR_SUCCESS) return Fail(args[0], r);
  // The result is kept so that the key is closed whether or not the value could be read.
  const int rc = QueryValue(key, args[0], args[1]);
  RegCloseKey(key);
  return rc;
}

int Delete(const std::vector<std::string>& args) {
  HKEY root = 0;
  std::string subKey;
  if (!registry::SplitRootPath(args[0], &root, &subKey)) return Fail(args[0], ERROR_BAD_PATHNAME);
  if (args.size() == 1) {
    // A bare root such as HKLM leaves subKey empty; deleting a whole root is refused.
    if (subKey.empty()) return Fail(args[0], ERROR_ACCESS_DENIED);
    const LONG r = RegDeleteTreeA(root, subKey.c_str());
    return r == ERROR_SUCCESS ? 0 : Fail(args[0], r);
  }
  HKEY key = 0;
  // Removing a single value leaves the key and its subkeys in place, but needs the key opened for
  // writing.
  LONG r = RegOpenKeyExA(root, subKey.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (r == ERROR_SUCCESS) {
    r = RegDeleteValueA(key, args[1].c_str());
    RegCloseKey(key);
  }
  return r == ERROR_SUCCESS ? 0 : Fail(args[0] + " " + args[1], r);
}

}  // namespace

int main(int argc, char** argv) {
  // Called before any output: a write that fails, for instance on a full disk, often shows only
  // when the buffers are flushed at exit, after the command has returned 0.
  CheckStandardOutputAtExit("tarnreg");
  std::vector<std::string> args(argv + 1, argv + argc);
  // Recognised only as the first argument and with a folder after it. The root must be set before
  // CheckRoot and the commands use it.
  if (args.size() >= 2 && args[0] == "--root") {
    machine::SetRoot(args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage();
  // Checked before any command runs, so a mistyped folder is reported and not created.
  if (std::string error; !machine::CheckRoot(&error)) {
    std::cerr << "tarnreg: " << error << "\n";
    return 1;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  // A known command with the wrong number of arguments matches none of these lines and ends in
  // Usage, like an unknown one.
  if (command == "export" && args.size() <= 1) return Export(args);
  if (command == "import" && args.size() == 1) return Import(args[0]);
  if (command == "query" && (args.size() == 1 || args.size() == 2)) return Query(args);
  if (command == "delete" && (args.size() == 1 || args.size() == 2)) return Delete(args);
  return Usage();
}
