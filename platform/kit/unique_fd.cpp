/*
 * Closes a replaced descriptor without disturbing errno; resetting to the same descriptor closes
 * nothing.
 */
#include "platform/kit/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace kit {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0 && fd_ != fd) {
    const int saved = errno;
    close(fd_);
    errno = saved;
  }
  fd_ = fd;
}

}  // namespace kit
