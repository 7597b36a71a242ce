// REGEDIT4 export.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/registry/handles.h"
#include "platform/registry/names.h"
#include "platform/registry/regfile.h"

namespace registry {
namespace {

using namespace detail;

// Whatever is not one of the first two counts as HKEY_CLASSES_ROOT, so pass only root handles.
// FindPath uses this to write the long name even when the path was given with HKLM.
const char* RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
  return root == HKEY_CURRENT_USER ? "HKEY_CURRENT_USER" : "HKEY_CLASSES_ROOT";
}

// Puts a backslash before each backslash and quote, so C:\a is written as "C:\\a".
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Bytes 01 ff of REG_BINARY become hex:01,ff, and bytes 61 00 of REG_EXPAND_SZ become
// hex(2):61,00. Empty data leaves just the prefix.
std::string Hex(DWORD type, const std::string& data) {
  // The longest prefix, "hex(ffffffff):", takes 15 bytes with its terminator, so 16 are enough.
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
  // The first line break or zero must be the final byte. "ab" with its zero has it at 2 of 3 bytes
  // and passes; "a", zero, "b", zero has it at 1 and is written as hex. The explicit length 3 is
  // needed to get the zero into the search set.
  return !data.empty() && data.back() == '\0' &&
         data.find_first_of(std::string("\r\n\0", 3)) == data.size() - 1;
}

std::string ValueLine(const std::string& name, DWORD type, const std::string& data) {
  std::string line = name.empty() ? "@=" : Quoted(name) + "=";
  // The final zero is cut off, as the quoted form does not show it.
  if (type == REG_SZ && PlainString(data)) return line + Quoted(data.substr(0, data.size() - 1));
  // A REG_DWORD of another size has no dword form and falls through to hex(4).
  if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
    DWORD v = 0;
    std::memcpy(&v, data.data(), sizeof v);
    char text[16];
    std::snprintf(text, sizeof text, "dword:%08x", v);
    return line + text;
  }
  return line + Hex(type, data);
}

// A name or path as an error message shows it: line breaks and zero bytes written out, and the
// middle of a long one left out.
std::string Shown(const std::string& name) {
  constexpr size_t kEnds = 60;
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // Shortens only names over 123 characters, since below that the dots would save nothing. Of
    // 200 characters, 0 to 59 are shown, then the dots, then 140 to 199.
    if (i == kEnds && name.size() > 2 * kEnds + 3) {
      out += "...";
      i = name.size() - kEnds;
    }
    const char c = name[i];
    out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\0' ? "\\0" : std::string(1, c);
  }
  return out;
}

LONG Refuse(const std::string& what, const char* fault, std::string* why) {
  *why = what + ": " + fault;
  return ERROR_INVALID_DATA;
}

// The key's block (a root's only when it has values).
LONG ExportKey(Session& s, KeyId id, const std::string& path, bool isRoot, std::string* text, std::string* why) {
  std::vector<ValueRow> values;
  if (LONG r = ListValues(s, id, &values); r != ERROR_SUCCESS) return r;
  // All names are checked before anything is appended, so a refused key adds no part of its own
  // block to *text.
  for (const auto& v : values) {
    if (const char* fault = ValueNameFault(v.name)) return Refuse(Shown(path) + " \"" + Shown(v.name) + "\"", fault, why);
  }
  // Only the block is left out; ExportTree still goes on to the root's subkeys.
  if (isRoot && values.empty()) return ERROR_SUCCESS;
  *text += "[" + path + "]\n";
  for (const auto& v : values) *text += ValueLine(v.name, v.type, v.data) + "\n";
  *text += "\n";
  return ERROR_SUCCESS;
}

// The key a tool's path names, and the path as export writes it.
struct FoundKey {
  KeyId id = 0;
  std::string path;
  size_t depth = 0;
  const char* fault = nullptr;  // of a name on the way that import would refuse
};

// The found key's block, then with subtree each subkey's by name, depth first. The walk keeps the
// subkeys still to come of each level it is in, not a call per level, so that no tree is too deep
// for it; a key import would refuse ends it.
LONG ExportTree(Session& s, const FoundKey& top, bool subtree, std::string* text, std::string* why) {
  if (top.fault != nullptr) return Refuse(Shown(top.path), top.fault, why);
  if (top.depth > kMaxKeyDepth) return Refuse(Shown(top.path), "key deeper than 512 levels", why);
  if (LONG r = ExportKey(s, top.id, top.path, top.depth == 0, text, why); r != ERROR_SUCCESS) return r;
  if (!subtree) return ERROR_SUCCESS;
  // One key whose subkeys are being written: next is the index of the subkey to take next, and
  // pathLength the length of the key's own path, to which the shared path is cut back.
  struct Level {
    std::vector<SubkeyRow> subkeys;
    size_t next = 0;
    size_t pathLength = 0;
  };
  std::vector<Level> levels(1);
  levels.back().pathLength = top.path.size();
  if (LONG r = ListSubkeys(s, top.id, &levels.back().subkeys); r != ERROR_SUCCESS) return r;
  std::string path = top.path;
  while (!levels.empty()) {
    // level, and sub below, refer into levels, so the push_back that may move its elements has to
    // stay the last step of the loop.
    Level& level = levels.back();
    if (level.next == level.subkeys.size()) {
      levels.pop_back();
      continue;
    }
    const SubkeyRow& sub = level.subkeys[level.next++];
    // Drops what the previous sibling and its subtree added: after HKEY_CURRENT_USER\A\B, a length
    // of 17 leaves HKEY_CURRENT_USER, ready for the next name.
    path.resize(level.pathLength);
    path += "\\" + sub.name;
    if (const char* fault = KeyNameFault(sub.name)) return Refuse(Shown(path), fault, why);
    // levels.size() is how far sub lies below top: 1 while only top's own level is open. With top
    // at depth 511 its subkeys are still written, and theirs are refused.
    if (top.depth + levels.size() > kMaxKeyDepth) return Refuse(Shown(path), "key deeper than 512 levels", why);
    if (LONG r = ExportKey(s, sub.id, path, false, text, why); r != ERROR_SUCCESS) return r;
    Level below;
    below.pathLength = path.size();
    if (LONG r = ListSubkeys(s, sub.id, &below.subkeys); r != ERROR_SUCCESS) return r;
    levels.push_back(std::move(below));
  }
  return ERROR_SUCCESS;
}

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
  for (const auto& name : names) {
    found->path += "\\" + name;
    // Only the first fault is kept, and it does not fail the lookup: ExportTree refuses such a
    // key, while SubkeyNames can still list what is below it.
    if (found->fault == nullptr) found->fault = KeyNameFault(name);
  }
  found->depth = names.size();
  return ERROR_SUCCESS;
}

LONG ExportPath(Session& s, const std::string& path, bool subtree, std::string* text, std::string* why) {
  FoundKey key;
  if (LONG r = FindPath(s, path, &key); r != ERROR_SUCCESS) return r;
  return ExportTree(s, key, subtree, text, why);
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
  // Without a backslash sep is npos and head is the whole path, so "HKLM" gives the root and an
  // empty subKey. The whole head has to match, in any case of letters: "hkcu\Software" is split,
  // "HKCUX\Software" is not.
  const std::string head = path.substr(0, sep);
  for (const auto& r : roots) {
    if (strcasecmp(head.c_str(), r.name) != 0) continue;
    *root = r.key;
    *subKey = sep == std::string::npos ? std::string() : path.substr(sep + 1);
    return true;
  }
  return false;
}

// Blocks are appended as the walk goes, so after an error *text may hold the part written before
// it; use it only on ERROR_SUCCESS.
LONG ExportText(const std::string& path, std::string* text, bool subtree, std::string* refused) {
  *text = "REGEDIT4\n\n";
  std::string why;
  // The helpers write through this pointer without a null check, so a local string takes its place
  // when the caller wants no reason.
  if (refused == nullptr) refused = &why;
  refused->clear();
  Session s;
  Scope snapshot(s, false);  // one consistent view of the whole tree
  if (snapshot.status() != ERROR_SUCCESS) return snapshot.status();
  LONG r = ERROR_SUCCESS;
  if (path.empty()) {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT}) {
      // The first error is kept and the remaining roots are skipped.
      if (r == ERROR_SUCCESS) r = ExportPath(s, RootName(root), subtree, text, refused);
    }
  } else {
    r = ExportPath(s, path, subtree, text, refused);
  }
  return snapshot.Finish(r);
}

// Unlike ExportText, an empty path does not mean every root here: FindPath answers it with
// ERROR_BAD_PATHNAME, and *names stays empty.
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
