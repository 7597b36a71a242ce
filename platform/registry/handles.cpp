/*
 * Keeps a process-wide table from handle numbers to a key id, its access rights and the database
 * generation it was opened under. NewHandle adds an entry, ResolveKey turns a handle back into a
 * key id for an operation, and CloseHandle drops the entry. The root keys bypass the table: they
 * are matched by value, carry no rights and stay valid after being closed.
 */
#include "platform/registry/handles.h"

#include <mutex>
#include <unordered_map>

namespace registry::detail {
namespace {

struct OpenKey {
  KeyId id;
  REGSAM sam;
  std::uint64_t generation;
};

struct HandleTable {
  std::mutex mutex;
  std::unordered_map<HKEY, OpenKey> keys;
  // Only counts up, so a closed handle's number is not given to a later key.
  HKEY next = 0x100;
};

HandleTable& Handles() {
  static HandleTable* table = new HandleTable;  // lives as long as the process
  return *table;
}

bool RootKeyId(HKEY key, KeyId* id) {
  if (key == HKEY_LOCAL_MACHINE) *id = kLocalMachineId;
  else if (key == HKEY_CURRENT_USER) *id = kCurrentUserId;
  else if (key == HKEY_CLASSES_ROOT) *id = kClassesRootId;
  else return false;
  return true;
}

}  // namespace

bool IsRootKey(KeyId id) { return id == kLocalMachineId || id == kCurrentUserId || id == kClassesRootId; }

LONG ResolveKey(Session& s, HKEY key, REGSAM needed, KeyId* id) {
  if (RootKeyId(key, id)) return ERROR_SUCCESS;
  OpenKey open{};
  {
    HandleTable& t = Handles();
    std::lock_guard lock(t.mutex);
    const auto it = t.keys.find(key);
    if (it == t.keys.end()) return ERROR_INVALID_HANDLE;
    open = it->second;
  }
  if (open.generation != s.generation()) return ERROR_INVALID_HANDLE;  // of another machine root
  // Every needed bit must be there: 0x0008 passes with KEY_READ (0x20019) but not with KEY_WRITE
  // (0x20006). A needed of 0 passes with any rights.
  if ((open.sam & needed) != needed) return ERROR_ACCESS_DENIED;
  *id = open.id;
  // The entry can outlive its key, so the database is asked last.
  return KeyAlive(s, open.id);
}

HKEY NewHandle(Session& s, KeyId id, REGSAM sam) {
  HandleTable& t = Handles();
  std::lock_guard lock(t.mutex);
  const HKEY key = t.next++;
  t.keys.emplace(key, OpenKey{id, sam, s.generation()});
  return key;
}

LONG CloseHandle(HKEY key) {
  KeyId root = 0;
  if (RootKeyId(key, &root)) return ERROR_SUCCESS;
  HandleTable& t = Handles();
  std::lock_guard lock(t.mutex);
  return t.keys.erase(key) > 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace registry::detail
