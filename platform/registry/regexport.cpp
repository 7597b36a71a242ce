// REGEDIT4 export.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/registry/handles.h"
#include "platform/registry/regfile.h"

namespace registry {
namespace {

using namespace detail;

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

// The key's block (a root's only when it has values), then with subtree each subkey's by name.
LONG ExportTree(Session& s, KeyId id, const std::string& path, bool isRoot, bool subtree, std::string* text) {
  std::vector<ValueRow> values;
  if (LONG r = ListValues(s, id, &values); r != ERROR_SUCCESS) return r;
  if (!isRoot || !values.empty()) {
    *text += "[" + path + "]\n";
    for (const auto& v : values) *text += ValueLine(v.name, v.type, v.data) + "\n";
    *text += "\n";
  }
  if (!subtree) return ERROR_SUCCESS;
  std::vector<SubkeyRow> subkeys;
  if (LONG r = ListSubkeys(s, id, &subkeys); r != ERROR_SUCCESS) return r;
  for (const auto& sub : subkeys) {
    if (LONG r = ExportTree(s, sub.id, path + "\\" + sub.name, false, true, text); r != ERROR_SUCCESS) return r;
  }
  return ERROR_SUCCESS;
}

// The key a tool's path names, and the path as export writes it.
struct FoundKey {
  KeyId id = 0;
  std::string path;
  bool isRoot = false;
};

LONG FindPath(Session& s, const std::string& path, FoundKey* found) {
  HKEY root = 0;
  std::string subKey;
  if (!SplitRootPath(path, &root, &subKey)) return ERROR_BAD_PATHNAME;
  std::vector<std::string> names;
  if (LONG r = SplitKeyPath(subKey.c_str(), &names); r != ERROR_SUCCESS) return r;
  KeyId from = 0;
  if (LONG r = ResolveKey(s, root, 0, &from); r != ERROR_SUCCESS) return r;
  if (LONG r = WalkKeyPath(s, from, names, false, &found->id, nullptr); r != ERROR_SUCCESS) return r;
  found->path = RootName(root);
  for (const auto& name : names) found->path += "\\" + name;
  found->isRoot = names.empty();
  return ERROR_SUCCESS;
}

LONG ExportPath(Session& s, const std::string& path, bool subtree, std::string* text) {
  FoundKey key;
  if (LONG r = FindPath(s, path, &key); r != ERROR_SUCCESS) return r;
  return ExportTree(s, key.id, key.path, key.isRoot, subtree, text);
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

LONG ExportText(const std::string& path, std::string* text, bool subtree) {
  *text = "REGEDIT4\n\n";
  Session s;
  Scope snapshot(s, false);  // one consistent view of the whole tree
  if (snapshot.status() != ERROR_SUCCESS) return snapshot.status();
  LONG r = ERROR_SUCCESS;
  if (path.empty()) {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}) {
      if (r == ERROR_SUCCESS) r = ExportPath(s, RootName(root), subtree, text);
    }
  } else {
    r = ExportPath(s, path, subtree, text);
  }
  return snapshot.Finish(r);
}

LONG SubkeyNames(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  Session s;
  Scope snapshot(s, false);
  if (snapshot.status() != ERROR_SUCCESS) return snapshot.status();
  FoundKey key;
  std::vector<SubkeyRow> rows;
  LONG r = FindPath(s, path, &key);
  if (r == ERROR_SUCCESS) r = ListSubkeys(s, key.id, &rows);
  for (auto& row : rows) names->push_back(std::move(row.name));
  return snapshot.Finish(r);
}

}  // namespace registry
