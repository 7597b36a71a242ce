/*
 * Copies a string or raw bytes into a caller's buffer only when all of it fits, reporting lengths
 * through the in-out size.
 */
#include "platform/registry/copyout.h"

#include <cstring>

namespace registry::detail {

LONG CopyName(const std::string& name, char* buf, DWORD* size) {
  if (buf == nullptr || size == nullptr) return ERROR_INVALID_PARAMETER;
  // A five-character name needs *size of at least 6 and leaves 5 there.
  if (name.size() + 1 > *size) return ERROR_MORE_DATA;
  std::memcpy(buf, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

LONG CopyData(DWORD type, const std::string& data, DWORD* typeOut, BYTE* buf, DWORD* size) {
  if (buf != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  if (typeOut != nullptr) *typeOut = type;
  if (size == nullptr) return ERROR_SUCCESS;
  const DWORD need = static_cast<DWORD>(data.size());
  // Decided before *size, the capacity on entry, is overwritten with the length needed.
  const bool fits = need <= *size;
  *size = need;
  if (buf == nullptr) return ERROR_SUCCESS;
  if (!fits) return ERROR_MORE_DATA;
  std::memcpy(buf, data.data(), data.size());
  return ERROR_SUCCESS;
}

}  // namespace registry::detail
