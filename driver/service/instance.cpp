#include "driver/service/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/protocol/paths.h"

namespace tarn::service {
namespace {

class LockFile {
 public:
  LockFile() {
    fd_ = open(proto::ServiceLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~LockFile() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

bool SocketAddress(sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  const std::string path = proto::ServiceSocketPath().string();
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool SomeoneListens(const sockaddr_un& addr) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

ClaimResult ClaimServiceSocket(int* listenFd, std::string* error) {
  sockaddr_un addr;
  if (!SocketAddress(addr)) {
    *error = "the socket path " + proto::ServiceSocketPath().string() + " is too long";
    return ClaimResult::kFailed;
  }
  LockFile lock;
  if (!lock.held()) {
    *error = "cannot open the lock file " + proto::ServiceLockPath().string();
    return ClaimResult::kFailed;
  }
  if (SomeoneListens(addr)) return ClaimResult::kAlreadyRunning;
  unlink(addr.sun_path);  // left by a service that was killed
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, 64) != 0) {
    *error = "cannot listen on " + proto::ServiceSocketPath().string() + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return ClaimResult::kFailed;
  }
  *listenFd = fd;
  return ClaimResult::kListening;
}

void ReleaseServiceSocket(int listenFd) {
  LockFile lock;
  close(listenFd);
  unlink(proto::ServiceSocketPath().c_str());
}

}  // namespace tarn::service
