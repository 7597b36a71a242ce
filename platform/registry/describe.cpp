/*
 * Maps a registry error code to a short English phrase through one switch, using neither the
 * database nor other state, so it may be called after a failed session or outside one.
 */
#include "platform/registry/registry.h"

namespace registry {

std::string DescribeError(LONG code) {
  switch (code) {
    case ERROR_SUCCESS: return "success";
    case ERROR_FILE_NOT_FOUND: return "not found";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_INVALID_HANDLE: return "invalid key handle";
    case ERROR_INVALID_PARAMETER: return "invalid parameter";
    case ERROR_INVALID_DATA: return "invalid data";
    case ERROR_BAD_PATHNAME: return "invalid key name";
    case ERROR_MORE_DATA: return "buffer too small";
    case ERROR_NO_MORE_ITEMS: return "no more items";
    case ERROR_SHARING_VIOLATION: return "the registry database is busy";
    case ERROR_BADDB: return "the registry database is damaged";
    case ERROR_CANTOPEN: return "the registry database cannot be opened";
    case ERROR_CANTREAD: return "the registry database cannot be read";
    case ERROR_CANTWRITE: return "the registry database cannot be written";
    case ERROR_KEY_DELETED: return "the key has been deleted";
    case ERROR_NOT_ENOUGH_MEMORY: return "not enough memory";
    // A code with no phrase of its own still gives usable text that carries its number: 9999
    // becomes "error 9999".
    default: return "error " + std::to_string(code);
  }
}

}  // namespace registry
