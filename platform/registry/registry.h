// Win32-shaped registry of the emulated machine, kept in registry.db under the machine root and
// shared by every process of that root. Key and value names compare without regard to case and
// keep the case they were created with; values enumerate in creation order, subkeys by name.
#pragma once
#include <string>

#include "platform/wintypes.h"

using HKEY = std::uintptr_t;
using PHKEY = HKEY*;
using REGSAM = DWORD;

inline const HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline const HKEY HKEY_CURRENT_USER = 0x80000001u;
inline const HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// The longest key name (one step of a path) and value name the registry takes, in characters.
inline constexpr DWORD kMaxKeyNameLength = 255;
inline constexpr DWORD kMaxValueNameLength = 16383;
// The deepest a key may lie below its root key, in levels.
inline constexpr size_t kMaxKeyDepth = 512;

struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};

// Every call returns ERROR_SUCCESS or an error code: ERROR_FILE_NOT_FOUND (no such key or value),
// ERROR_BAD_PATHNAME, ERROR_INVALID_HANDLE, ERROR_KEY_DELETED (the handle's key was deleted, by any
// process), ERROR_ACCESS_DENIED (handle without the right, a root key, a key with subkeys, a
// read-only database), ERROR_MORE_DATA (buffer too small; the size needed is returned),
// ERROR_NO_MORE_ITEMS, ERROR_BADDB (damaged database), ERROR_CANTOPEN, ERROR_CANTREAD,
// ERROR_CANTWRITE, ERROR_SHARING_VIOLATION (another process held the database too long).

// Opens subKey below key, creating every missing key on the way. A null or empty subKey opens key
// itself again. cls, security and the reserved value are accepted and ignored. A key name longer
// than kMaxKeyNameLength or holding a line break, or a key deeper than kMaxKeyDepth, is refused
// with ERROR_INVALID_PARAMETER, and nothing is created.
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, const char* cls, DWORD options,
                     REGSAM sam, const void* security, PHKEY result, DWORD* disposition);
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM sam, PHKEY result);
LONG RegCloseKey(HKEY key);

// Deletes subKey (key itself when empty); refused with ERROR_ACCESS_DENIED while it has subkeys.
LONG RegDeleteKeyA(HKEY key, const char* subKey);
// Deletes subKey with everything below it; a null subKey empties key (subkeys and values) instead.
LONG RegDeleteTreeA(HKEY key, const char* subKey);
inline LONG RegDeleteTree(HKEY key, const char* subKey) { return RegDeleteTreeA(key, subKey); }

// A null or empty name is the key's default value. REG_SZ data is stored up to its first zero and
// always read back with one; REG_MULTI_SZ data gets a zero added when it does not end in one;
// REG_DWORD needs exactly 4 bytes; other types are kept as given. Data of no bytes is kept empty,
// whatever its type. A name longer than kMaxValueNameLength or holding a line break is refused
// with ERROR_INVALID_PARAMETER.
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
// With data null only the type and size are returned; a too small buffer gives ERROR_MORE_DATA
// with *size set to what is needed.
LONG RegQueryValueExA(HKEY key, const char* name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* size);
LONG RegDeleteValueA(HKEY key, const char* name);

// name/nameSize: buffer size in characters with the terminator in, length without it out.
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, char* cls,
                   DWORD* clsSize, FILETIME* lastWrite);
LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                   DWORD* type, BYTE* data, DWORD* size);
LONG RegQueryInfoKeyA(HKEY key, char* cls, DWORD* clsSize, DWORD* reserved, DWORD* subKeys,
                      DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values,
                      DWORD* maxValueNameLen, DWORD* maxValueLen, DWORD* securityDescriptor,
                      FILETIME* lastWrite);

namespace registry {

// Groups the registry calls of this thread into one atomic write, e.g. a window's placement.
// Other threads of the process wait meanwhile. Rolled back unless Commit() succeeded; one made
// inside another joins the outer one, which alone commits.
class Transaction {
 public:
  Transaction();
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  LONG status() const { return status_; }  // of beginning the transaction
  LONG Commit();

 private:
  LONG status_;
  bool open_ = false;
  bool joined_ = false;
};

// What went wrong with the database in this thread's last failed call (file and reason), for tools.
// A fault of the database itself (damaged, unreadable, unwritable, busy) is also put on standard
// error, once per process and fault, as "PROGRAM: registry: FILE: REASON (DESCRIPTION)".
std::string LastErrorDetail();
// A short English text for a registry error code.
std::string DescribeError(LONG code);

}  // namespace registry
