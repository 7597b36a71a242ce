#include "driver/service/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "driver/protocol/paths.h"
#include "platform/files/machine.h"

namespace fs = std::filesystem;

namespace tarn::service {
namespace {

class LockFile {
 public:
  // Without create, a lock file that is gone stays gone (and nothing is held).
  LockFile(const fs::path& path, bool create) {
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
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

bool SocketAddress(const fs::path& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Asked without waiting: a service too busy to take connections (its queue full) still listens.
bool SomeoneListens(const sockaddr_un& addr) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ||
                  errno == EAGAIN;
  close(fd);
  return ok;
}

// A service that is ending (its socket gone with a cleaned runtime folder) lets go of the root
// within moments; one that serves it from another runtime folder does not.
constexpr auto kRootWait = std::chrono::seconds(2);
constexpr auto kRootRetry = std::chrono::milliseconds(20);

bool TakeRootLock(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + kRootWait;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRootRetry);
  }
  return true;
}

// The machine root itself is locked for as long as the service lives: the socket and its lock
// live in a runtime folder that depends on XDG_RUNTIME_DIR, the root does not. -1 with *error
// when the root cannot be locked, or another service holds it.
int LockRoot(std::string* error) {
  const fs::path root = machine::Root();
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 && TakeRootLock(fd)) return fd;
  const int why = errno;
  if (fd >= 0) close(fd);
  *error = why == EWOULDBLOCK
               ? "another card service already serves the machine root " + root.string() +
                     ", out of reach of the runtime folder " + machine::RuntimeDir().string() +
                     " (started with another XDG_RUNTIME_DIR, or its folder was removed);"
                     " stop it before starting one here"
               : "cannot lock the machine root " + root.string() + ": " + std::strerror(why);
  return -1;
}

// Unlinking a file changes its link count (IN_ATTRIB); renaming it or its folder moves it.
constexpr std::uint32_t kFileEvents = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

ClaimResult ServiceClaim::Take(std::unique_ptr<ServiceClaim>* claim, std::string* error) {
  fs::path socketPath, lockPath;
  try {
    socketPath = proto::ServiceSocketPath();
    lockPath = proto::ServiceLockPath();
  } catch (const std::exception& e) {  // a runtime folder that is not ours
    *error = e.what();
    return ClaimResult::kFailed;
  }
  sockaddr_un addr;
  if (!SocketAddress(socketPath, addr)) {
    *error = "the socket path " + socketPath.string() + " is too long";
    return ClaimResult::kFailed;
  }
  LockFile lock(lockPath, true);
  if (!lock.held()) {
    *error = "cannot open the lock file " + lockPath.string();
    return ClaimResult::kFailed;
  }
  if (SomeoneListens(addr)) return ClaimResult::kAlreadyRunning;
  const int rootLock = LockRoot(error);
  if (rootLock < 0) return ClaimResult::kFailed;
  // Held open (not locked) for as long as the claim lives, so that its inode is not reused.
  const int lockPin = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat lockStat {};
  if (lockPin < 0 || fstat(lockPin, &lockStat) != 0) {
    *error = "cannot open the lock file " + lockPath.string();
    if (lockPin >= 0) close(lockPin);
    close(rootLock);
    return ClaimResult::kFailed;
  }
  unlink(addr.sun_path);  // left by a service that was killed
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  struct stat socketStat {};
  if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, 64) != 0 || lstat(addr.sun_path, &socketStat) != 0) {
    *error = "cannot listen on " + socketPath.string() + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    close(lockPin);
    close(rootLock);
    return ClaimResult::kFailed;
  }
  claim->reset(new ServiceClaim(fd, socketPath, {socketStat.st_dev, socketStat.st_ino}, lockPath,
                                lockPin, {lockStat.st_dev, lockStat.st_ino}, rootLock));
  return ClaimResult::kListening;
}

ServiceClaim::ServiceClaim(int listenFd, fs::path socketPath, Identity socket, fs::path lockPath,
                           int lockPin, Identity lock, int rootLock)
    : listenFd_(listenFd),
      socketPath_(std::move(socketPath)),
      socket_(socket),
      lockPath_(std::move(lockPath)),
      lockPin_(lockPin),
      lock_(lock),
      rootLock_(rootLock) {
  watchFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watchFd_ < 0) return;
  inotify_add_watch(watchFd_, socketPath_.c_str(), kFileEvents);
  inotify_add_watch(watchFd_, lockPath_.c_str(), kFileEvents);
  inotify_add_watch(watchFd_, socketPath_.parent_path().c_str(), kFolderEvents);
}

ServiceClaim::~ServiceClaim() {
  {
    // Never made anew: a cleaner may be removing the folder, and a successor makes its own.
    LockFile lock(lockPath_, false);
    close(listenFd_);
    if (Is(socketPath_, socket_)) unlink(socketPath_.c_str());
    // Let go of the root only now: a service starting here meanwhile finds no socket and must
    // then find the root free.
    close(rootLock_);
  }
  close(lockPin_);
  if (watchFd_ >= 0) close(watchFd_);
}

bool ServiceClaim::Is(const fs::path& path, const Identity& identity) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && st.st_dev == identity.dev && st.st_ino == identity.ino;
}

bool ServiceClaim::StillOurs() {
  char events[4096];
  while (watchFd_ >= 0 && read(watchFd_, events, sizeof events) > 0) {
  }
  return Is(socketPath_, socket_) && Is(lockPath_, lock_);
}

}  // namespace tarn::service
