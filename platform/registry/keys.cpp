// Opening, creating, closing and deleting keys.
#include "platform/registry/handles.h"
#include "platform/registry/registry.h"

using namespace registry::detail;

namespace {

// Opens (or creates) path below key inside one scope and hands out a handle to it.
LONG OpenPath(HKEY key, const char* subKey, REGSAM sam, bool create, PHKEY result, DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = 0;
  std::vector<std::string> names;
  // The path is checked before the session exists, so a malformed one fails without waiting for
  // the registry lock.
  if (LONG r = SplitKeyPath(subKey, &names); r != ERROR_SUCCESS) return r;
  Session s;
  // Creating takes the write lock at once, even if it turns out that the whole path exists
  // already.
  Scope scope(s, create);
  if (scope.status() != ERROR_SUCCESS) return scope.status();
  KeyId from = 0;
  KeyId id = 0;
  bool created = false;
  // KEY_CREATE_SUB_KEY is asked for whenever a create call names a path, whether or not a key is
  // missing. With an empty path the call only reopens key, so a valid handle is enough, as it is
  // for plain opening.
  LONG r = ResolveKey(s, key, create && !names.empty() ? KEY_CREATE_SUB_KEY : 0, &from);
  if (r == ERROR_SUCCESS) r = WalkKeyPath(s, from, names, create, &id, &created);
  r = scope.Finish(r);
  // The handle is made only after the scope has finished well, so no handle refers to a key whose
  // creation was rolled back. On failure *result stays 0.
  if (r != ERROR_SUCCESS) return r;
  *result = NewHandle(s, id, sam);
  if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

// Finds subKey below key for deletion; root keys cannot be deleted.
LONG FindForDelete(Session& s, HKEY key, const char* subKey, KeyId* id) {
  std::vector<std::string> names;
  if (LONG r = SplitKeyPath(subKey, &names); r != ERROR_SUCCESS) return r;
  KeyId from = 0;
  if (LONG r = ResolveKey(s, key, 0, &from); r != ERROR_SUCCESS) return r;
  if (LONG r = WalkKeyPath(s, from, names, false, id, nullptr); r != ERROR_SUCCESS) return r;
  // The check is on the key the walk ended at, not on the handle passed in, so HKEY_CURRENT_USER
  // with an empty subKey is refused as well.
  return IsRootKey(*id) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

}  // namespace

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, const char*, DWORD, REGSAM sam,
                     const void*, PHKEY result, DWORD* disposition) {
  return OpenPath(key, subKey, sam, true, result, disposition);
}

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM sam, PHKEY result) {
  return OpenPath(key, subKey, sam, false, result, nullptr);
}

LONG RegCloseKey(HKEY key) { return CloseHandle(key); }

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
  if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
  Session s;
  Scope scope(s, true);
  if (scope.status() != ERROR_SUCCESS) return scope.status();
  KeyId id = 0;
  LONG r = FindForDelete(s, key, subKey, &id);
  bool hasSubkeys = false;
  if (r == ERROR_SUCCESS) r = HasSubkeys(s, id, &hasSubkeys);
  // The subkey check and the deletion share one write scope, so no other process can add a subkey
  // between them.
  if (r == ERROR_SUCCESS) r = hasSubkeys ? ERROR_ACCESS_DENIED : DeleteKeyRow(s, id);
  return scope.Finish(r);
}

LONG RegDeleteTreeA(HKEY key, const char* subKey) {
  Session s;
  Scope scope(s, true);
  if (scope.status() != ERROR_SUCCESS) return scope.status();
  KeyId id = 0;
  LONG r = ERROR_SUCCESS;
  // Null and "" differ here. Null keeps the key and empties it, which is also allowed for a root
  // key; "" goes through FindForDelete, which refuses roots, and removes the key itself. Neither
  // way checks for subkeys first, as RegDeleteKeyA does.
  if (subKey == nullptr) {
    r = ResolveKey(s, key, 0, &id);
    if (r == ERROR_SUCCESS) r = DeleteKeyContents(s, id);
  } else {
    r = FindForDelete(s, key, subKey, &id);
    if (r == ERROR_SUCCESS) r = DeleteKeyRow(s, id);
  }
  return scope.Finish(r);
}
