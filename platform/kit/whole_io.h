// Reads and writes of a whole block, carried on across interruptions and partial transfers.
#pragma once
#include <cstddef>
#include <optional>

namespace kit {

enum class WriteResult {
  kDone,
  kWouldBlock,  // a send timeout (SO_SNDTIMEO) or a non-blocking descriptor stopped it
  kFailed,      // errno tells why
};

// Writes all size bytes. A socket is written without raising SIGPIPE on a closed peer.
WriteResult WriteAll(int fd, const void* data, std::size_t size);

// Reads size bytes, or fewer when the end comes first; the count read. Nothing on an error (errno
// tells why), or when timeoutMs (unless negative) passes without data.
std::optional<std::size_t> ReadAll(int fd, void* data, std::size_t size, int timeoutMs = -1);

}  // namespace kit
