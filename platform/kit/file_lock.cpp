/*
 * Opens the file, then blocks in flock until the exclusive lock is granted, waiting again after a
 * signal.
 */
#include "platform/kit/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace kit {

FileLock::FileLock(const std::filesystem::path& path, Create create)
    : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC | (create == Create::kYes ? O_CREAT : 0), 0600)) {
  while (fd_ && flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
}

}  // namespace kit
