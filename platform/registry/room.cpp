#include "platform/registry/room.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace registry::detail {
namespace {

// A connection that finds no shared-memory file makes one and grows it to 32 KiB at once; its
// first writes add as much again to the write-ahead log.
constexpr off_t kRoomNeeded = 64 * 1024;

}  // namespace

int NoRoomIn(const std::filesystem::path& dir) {
  std::string probe = (dir / ".registry.room.XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0) return errno;
  unlink(probe.c_str());
  const int err = posix_fallocate(fd, 0, kRoomNeeded);
  close(fd);
  return err;
}

std::string UnchangingFileUri(const std::filesystem::path& file) {
  std::string uri = "file:";
  for (const unsigned char c : file.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '-' || c == '_' || c == '~';
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", c);
    uri += plain ? std::string(1, static_cast<char>(c)) : std::string(escaped);
  }
  return uri + "?immutable=1";
}

}  // namespace registry::detail
