// Enumerating subkeys and values, and the key information query.
#include "platform/registry/copyout.h"
#include "platform/registry/handles.h"
#include "platform/registry/registry.h"

using namespace registry::detail;

// The key is resolved and the subkey read inside one read scope; the caller's buffers are filled
// only after that scope has ended well. No cursor is kept between calls: index is looked up afresh
// each time. Deleting the subkey at index 0 therefore moves the former index 1 to 0, and a loop
// that counts up while deleting skips it.
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* cls,
                   DWORD* clsSize, FILETIME* lastWrite) {
  Session s;
  Scope scope(s, false);
  if (scope.status() != ERROR_SUCCESS) return scope.status();
  KeyId id = 0;
  std::string found;
  LONG r = ResolveKey(s, key, KEY_ENUMERATE_SUB_KEYS, &id);
  if (r == ERROR_SUCCESS) r = NthSubkey(s, id, index, &found);
  r = scope.Finish(r);
  if (r != ERROR_SUCCESS) return r;
  // The class is reported as empty, and only when there is room for its terminator; with *clsSize
  // 0 both are left alone.
  if (cls != nullptr && clsSize != nullptr && *clsSize > 0) {
    *cls = 0;
    *clsSize = 0;
  }
  if (lastWrite != nullptr) *lastWrite = FILETIME{};  // write times are not kept
  return CopyName(found, name, nameSize);
}

LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type,
                   BYTE* data, DWORD* size) {
  Session s;
  Scope scope(s, false);
  if (scope.status() != ERROR_SUCCESS) return scope.status();
  KeyId id = 0;
  ValueRow row;
  LONG r = ResolveKey(s, key, KEY_QUERY_VALUE, &id);
  if (r == ERROR_SUCCESS) r = NthValue(s, id, index, &row);
  r = scope.Finish(r);
  if (r != ERROR_SUCCESS) return r;
  // A name that does not fit ends the call here, before type, data and size are handled, so after
  // this error the caller cannot rely on them.
  if (LONG n = CopyName(row.name, name, nameSize); n != ERROR_SUCCESS) return n;
  return CopyData(row.type, row.data, type, data, size);
}

LONG RegQueryInfoKeyA(HKEY key, char* cls, DWORD* clsSize, DWORD*, DWORD* subKeys,
                      DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values,
                      DWORD* maxValueNameLen, DWORD* maxValueLen, DWORD* securityDescriptor,
                      FILETIME* lastWrite) {
  Session s;
  Scope scope(s, false);
  if (scope.status() != ERROR_SUCCESS) return scope.status();
  KeyId id = 0;
  KeyInfo info;
  // KEY_QUERY_VALUE alone is enough, even for the subkey counts; KEY_ENUMERATE_SUB_KEYS is not
  // asked for.
  LONG r = ResolveKey(s, key, KEY_QUERY_VALUE, &id);
  if (r == ERROR_SUCCESS) r = QueryKeyInfo(s, id, &info);
  r = scope.Finish(r);
  if (r != ERROR_SUCCESS) return r;
  if (cls != nullptr && clsSize != nullptr && *clsSize > 0) *cls = 0;
  // Unlike in RegEnumKeyExA, the length is set to 0 even when the buffer has no room for a
  // terminator.
  if (clsSize != nullptr) *clsSize = 0;
  if (subKeys != nullptr) *subKeys = info.subKeys;
  if (maxSubKeyLen != nullptr) *maxSubKeyLen = info.maxSubKeyLen;
  if (maxClassLen != nullptr) *maxClassLen = 0;
  if (values != nullptr) *values = info.values;
  if (maxValueNameLen != nullptr) *maxValueNameLen = info.maxValueNameLen;
  if (maxValueLen != nullptr) *maxValueLen = info.maxValueLen;
  if (securityDescriptor != nullptr) *securityDescriptor = 0;
  if (lastWrite != nullptr) *lastWrite = FILETIME{};
  return ERROR_SUCCESS;
}
