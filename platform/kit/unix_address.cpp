/*
 * Checks a path's length once, while building the address, so connecting and binding need no
 * check.
 */
#include "platform/kit/unix_address.h"

#include <cstring>
#include <string>

namespace kit {

std::optional<UnixAddress> UnixAddress::For(const std::filesystem::path& path) {
  UnixAddress address;
  const std::string text = path.string();
  // Equality is refused too, because the terminator needs the last byte.
  if (text.size() >= sizeof address.addr_.sun_path) return std::nullopt;
  address.addr_.sun_family = AF_UNIX;
  std::memcpy(address.addr_.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool UnixAddress::ConnectTo(int fd) const { return connect(fd, get(), sizeof addr_) == 0; }

bool UnixAddress::BindTo(int fd) const { return bind(fd, get(), sizeof addr_) == 0; }

}  // namespace kit
