// REGEDIT4 export.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/registry/regfile.h"

namespace registry {
namespace {

const char* RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  return root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER" : "HKEY_CLASSES_ROOT";
}

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

std::string Hex(DWORD type, const std::string& data) {
  char byte[16];
  std::snprintf(byte, sizeof byte, "hex(%x):", static_cast<unsigned>(type));
  std::string out = type == REG_BINARY ? "hex:" : byte;
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : ",%02x", static_cast<unsigned char>(data[i]));
    out += byte;
  }
  return out;
}

// Strings that a line of text cannot carry are written as hex of their type.
bool PlainString(const std::string& data) {
  return !data.empty() && data.back() == '\0' &&
         data.find_first_of(std::string("\r\n\0", 3)) == data.size() - 1;
}

std::string ValueLine(const std::string& name, DWORD type, const std::string& data) {
  std::string line = name.empty() ? "@=" : Quoted(name) + "=";
  if (type == REG_SZ && PlainString(data)) return line + Quoted(data.substr(0, data.size() - 1));
  if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
    DWORD v = 0;
    std::memcpy(&v, data.data(), sizeof v);
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", v);
    return line + text;
  }
  return line + Hex(type, data);
}

LONG ExportValues(HKEY key, std::string* block) {
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD nameSize = sizeof name;
    DWORD type = 0;
    DWORD size = 0;
    LONG r = RegEnumValueA(key, i, name, &nameSize, nullptr, &type, nullptr, &size);
    if (r == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (r != ERROR_SUCCESS) return r;
    std::string data(size, '\0');
    nameSize = sizeof name;
    r = RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
    if (r != ERROR_SUCCESS) return r;
    *block += ValueLine(std::string(name, nameSize), type, data) + "\n";
  }
}

LONG ExportTree(HKEY key, const std::string& path, bool isRoot, std::string* text) {
  std::string block;
  if (LONG r = ExportValues(key, &block); r != ERROR_SUCCESS) return r;
  if (!isRoot || !block.empty()) *text += "[" + path + "]\n" + block + "\n";
  for (DWORD i = 0;; ++i) {
    char name[1024];
    DWORD nameSize = sizeof name;
    LONG r = RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
    if (r != ERROR_SUCCESS) return r;
    HKEY sub = 0;
    r = RegOpenKeyExA(key, name, 0, KEY_READ, &sub);
    if (r == ERROR_SUCCESS) {
      r = ExportTree(sub, path + "\\" + std::string(name, nameSize), false, text);
      RegCloseKey(sub);
    }
    if (r != ERROR_SUCCESS) return r;
  }
}

}  // namespace

bool SplitRootPath(const std::string& path, HKEY* root, std::string* subKey) {
  static const struct {
    const char* name;
    HKEY key;
  } roots[] = {{"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKLM", HKEY_LOCAL_MACHINE},
               {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},   {"HKCU", HKEY_CURRENT_USER},
               {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"HKCR", HKEY_CLASSES_ROOT}};
  const size_t sep = path.find('\\');
  const std::string head = path.substr(0, sep);
  for (const auto& r : roots) {
    if (strcasecmp(head.c_str(), r.name) != 0) continue;
    *root = r.key;
    *subKey = sep == std::string::npos ? std::string() : path.substr(sep + 1);
    return true;
  }
  return false;
}

LONG ExportText(const std::string& path, std::string* text) {
  *text = "REGEDIT4\n\n";
  registry::Transaction snapshot;  // one consistent view of the whole tree
  if (path.empty()) {
    const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT};
    for (HKEY root : roots) {
      if (LONG r = ExportTree(root, RootName(root), true, text); r != ERROR_SUCCESS) return r;
    }
    return ERROR_SUCCESS;
  }
  HKEY root = 0;
  std::string subKey;
  if (!SplitRootPath(path, &root, &subKey)) return ERROR_BAD_PATHNAME;
  HKEY key = 0;
  if (LONG r = RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key); r != ERROR_SUCCESS) return r;
  const std::string rootName = RootName(root);
  const LONG r = ExportTree(key, subKey.empty() ? rootName : rootName + "\\" + subKey, subKey.empty(), text);
  RegCloseKey(key);
  return r;
}

}  // namespace registry
