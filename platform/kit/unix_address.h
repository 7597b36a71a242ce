// The address of a Unix stream socket at a path of the file system.
#pragma once
#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <optional>

namespace kit {

class UnixAddress {
 public:
  // Nothing when the path does not fit into a socket address.
  static std::optional<UnixAddress> For(const std::filesystem::path& path);

  const char* path() const { return addr_.sun_path; }
  // connect and bind with this address; false with errno set.
  bool ConnectTo(int fd) const;
  bool BindTo(int fd) const;

 private:
  UnixAddress() = default;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }

  sockaddr_un addr_{};
};

}  // namespace kit
