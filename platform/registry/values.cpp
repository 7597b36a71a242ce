// Setting, reading and deleting values.
#include <cstring>

#include "platform/registry/copyout.h"
#include "platform/registry/handles.h"
#include "platform/registry/registry.h"

using namespace registry::detail;

namespace {

std::string ValueName(const char* name) { return name != nullptr ? name : ""; }

// Strings are kept with exactly one terminator, whatever the caller counted, and a string list
// ends in a zero: one is added to a list whose last string lacks it, and a list given with its
// closing empty string keeps it. Data of no bytes stays empty.
LONG StoredData(DWORD type, const BYTE* data, DWORD size, std::string* out) {
  if (data == nullptr && size > 0) return ERROR_INVALID_PARAMETER;
  const char* p = reinterpret_cast<const char*>(data);
  if (size == 0) {
    out->clear();
    return ERROR_SUCCESS;
  }
  if (type == REG_DWORD && size != sizeof(DWORD)) return ERROR_INVALID_PARAMETER;
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    *out = std::string(p, strnlen(p, size));
    out->push_back('\0');
    return ERROR_SUCCESS;
  }
  *out = std::string(p, size);
  if (type == REG_MULTI_SZ && out->back() != '\0') out->push_back('\0');
  return ERROR_SUCCESS;
}

}  // namespace

LONG RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  std::string stored;
  if (LONG r = StoredData(type, data, size, &stored); r != ERROR_SUCCESS) return r;
  Session s;
  Scope scope(s, true);
  if (scope.status() != ERROR_SUCCESS) return scope.status();
  KeyId id = 0;
  LONG r = ResolveKey(s, key, KEY_SET_VALUE, &id);
  if (r == ERROR_SUCCESS) r = PutValue(s, id, ValueName(name), type, stored);
  return scope.Finish(r);
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  Session s;
  Scope scope(s, false);
  if (scope.status() != ERROR_SUCCESS) return scope.status();
  KeyId id = 0;
  ValueRow row;
  LONG r = ResolveKey(s, key, KEY_QUERY_VALUE, &id);
  if (r == ERROR_SUCCESS) r = FindValue(s, id, ValueName(name), &row);
  r = scope.Finish(r);
  return r == ERROR_SUCCESS ? CopyData(row.type, row.data, type, data, size) : r;
}

LONG RegDeleteValueA(HKEY key, const char* name) {
  Session s;
  Scope scope(s, true);
  if (scope.status() != ERROR_SUCCESS) return scope.status();
  KeyId id = 0;
  LONG r = ResolveKey(s, key, KEY_SET_VALUE, &id);
  if (r == ERROR_SUCCESS) r = RemoveValue(s, id, ValueName(name));
  return scope.Finish(r);
}
