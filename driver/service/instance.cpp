#include "driver/service/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "driver/protocol/paths.h"
#include "platform/files/machine.h"
#include "platform/kit/file_lock.h"
#include "platform/kit/unique_fd.h"
#include "platform/kit/unix_address.h"

namespace fs = std::filesystem;

namespace tarn::service {
namespace {

// Asked without waiting: a service too busy to take connections (its queue full) still listens.
bool SomeoneListens(const kit::UnixAddress& address) {
  const kit::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  return fd && (address.ConnectTo(fd.get()) || errno == EAGAIN);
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
// live in a runtime folder that depends on XDG_RUNTIME_DIR, the root does not. Nothing held, with
// *error, when the root cannot be locked, or another service holds it.
kit::UniqueFd LockRoot(std::string* error) {
  const fs::path root = machine::Root();
  kit::UniqueFd fd(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd && TakeRootLock(fd.get())) return fd;
  const int why = errno;
  *error = why == EWOULDBLOCK
               ? "another card service already serves the machine root " + root.string() +
                     ", out of reach of the runtime folder " + machine::RuntimeDir().string() +
                     " (started with another XDG_RUNTIME_DIR, or its folder was removed);"
                     " stop it before starting one here"
               : "cannot lock the machine root " + root.string() + ": " + std::strerror(why);
  return kit::UniqueFd();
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
  const auto address = kit::UnixAddress::For(socketPath);
  if (!address) {
    *error = "the socket path " + socketPath.string() + " is too long";
    return ClaimResult::kFailed;
  }
  const kit::FileLock lock(lockPath, kit::FileLock::Create::kYes);
  if (!lock.held()) {
    *error = "cannot open the lock file " + lockPath.string();
    return ClaimResult::kFailed;
  }
  if (SomeoneListens(*address)) return ClaimResult::kAlreadyRunning;
  kit::UniqueFd rootLock = LockRoot(error);
  if (!rootLock) return ClaimResult::kFailed;
  // Held open (not locked) for as long as the claim lives, so that its inode is not reused.
  kit::UniqueFd lockPin(open(lockPath.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat lockStat {};
  if (!lockPin || fstat(lockPin.get(), &lockStat) != 0) {
    *error = "cannot open the lock file " + lockPath.string();
    return ClaimResult::kFailed;
  }
  unlink(address->path());  // left by a service that was killed
  kit::UniqueFd listening(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  struct stat socketStat {};
  if (!listening || !address->BindTo(listening.get()) || listen(listening.get(), 64) != 0 ||
      lstat(address->path(), &socketStat) != 0) {
    *error = "cannot listen on " + socketPath.string() + ": " + std::strerror(errno);
    return ClaimResult::kFailed;
  }
  claim->reset(new ServiceClaim(listening.release(), socketPath, {socketStat.st_dev, socketStat.st_ino}, lockPath,
                                lockPin.release(), {lockStat.st_dev, lockStat.st_ino}, rootLock.release()));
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
    const kit::FileLock lock(lockPath_, kit::FileLock::Create::kNo);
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
