/*
 * Copies strings and string lists into caller buffers, cutting what does not fit; a null or
 * zero-sized buffer gives 0.
 */
#include "platform/profile/copyout.h"

#include <algorithm>
#include <cstring>

namespace profile {

DWORD CopyString(const std::string& s, char* buf, DWORD size) {
  if (buf == nullptr || size == 0) return 0;
  const size_t n = std::min<size_t>(s.size(), size - 1);
  std::memcpy(buf, s.data(), n);
  buf[n] = 0;
  return static_cast<DWORD>(n);
}

DWORD CopyList(const std::vector<std::string>& items, char* buf, DWORD size) {
  if (buf == nullptr || size == 0) return 0;
  std::string all;
  for (const auto& item : items) {
    all += item;
    all.push_back('\0');
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buf, all.data(), all.size());
    buf[all.size()] = 0;
    // An empty list still ends in two zeros when there is room.
    if (all.empty() && size > 1) buf[1] = 0;
    return static_cast<DWORD>(all.size());
  }
  if (size < 2) {
    buf[0] = 0;
    return 0;
  }
  // Items "a" and "bc" need 6 bytes. With size 5, three bytes are copied, two zeros follow and 3
  // is returned.
  std::memcpy(buf, all.data(), size - 2);
  buf[size - 2] = 0;
  buf[size - 1] = 0;
  return size - 2;
}

}  // namespace profile
