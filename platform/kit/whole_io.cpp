/*
 * Moves whole blocks through a descriptor by looping over partial transfers and retrying after
 * signals. WriteAll first assumes a socket and falls back to write, while ReadAll can wait with
 * poll before each read.
 */
#include "platform/kit/whole_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kit {
namespace {

// send keeps a closed peer from ending the program; a descriptor that is no socket takes write.
ssize_t WriteSome(int fd, const char* data, std::size_t size, bool& socket) {
  if (socket) {
    const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n >= 0 || errno != ENOTSOCK) return n;
    // Remembered by the caller's loop, so later pieces go straight to write.
    socket = false;
  }
  return write(fd, data, size);
}

// False when timeoutMs passed without data (errno ETIMEDOUT) or polling failed.
bool WaitReadable(int fd, int timeoutMs) {
  // A negative timeout skips poll and leaves the waiting to read.
  if (timeoutMs < 0) return true;
  pollfd p{fd, POLLIN, 0};
  int n;
  while ((n = poll(&p, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  if (n == 0) errno = ETIMEDOUT;
  return n > 0;
}

}  // namespace

WriteResult WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  bool socket = true;
  while (size > 0) {
    const ssize_t n = WriteSome(fd, p, size, socket);
    if (n < 0 && errno == EINTR) continue;
    // Bytes sent before this point are not reported, so the caller cannot resume the block.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return WriteResult::kWouldBlock;
    if (n <= 0) return WriteResult::kFailed;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return WriteResult::kDone;
}

std::optional<std::size_t> ReadAll(int fd, void* data, std::size_t size, int timeoutMs) {
  auto* p = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    // The timeout starts afresh for each piece, so it limits silence, not the total time.
    if (!WaitReadable(fd, timeoutMs)) return std::nullopt;
    const ssize_t n = read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace kit
