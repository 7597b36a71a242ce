// One card service per machine root: the listening socket is claimed under a lock file, held
// across probing for a running service, removing a socket left by a dead one, and binding. The
// root itself stays locked while the service lives, so that a start with another runtime folder
// (another XDG_RUNTIME_DIR) is refused rather than making a second service of the same machine.
//
// The claim remembers which socket and lock file it made. A temp cleaner that removes them (or the
// whole runtime folder) lets the next client start a second service; the claim notices, so that
// this service ends instead of living on unseen beside it, and it never removes a socket that
// another service bound.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tarn::service {

enum class ClaimResult { kListening, kAlreadyRunning, kFailed };

class ServiceClaim {
 public:
  // On kListening, *claim holds the listening socket; on kFailed, *error says why.
  static ClaimResult Take(std::unique_ptr<ServiceClaim>* claim, std::string* error);
  // Closes the socket and removes it if it still is ours, under the lock, so that a service
  // starting meanwhile either still finds this one or finds no socket at all.
  ~ServiceClaim();
  ServiceClaim(const ServiceClaim&) = delete;
  ServiceClaim& operator=(const ServiceClaim&) = delete;

  int listenFd() const { return listenFd_; }
  // Readable when something happened to the socket, the lock file or the runtime folder.
  int watchFd() const { return watchFd_; }
  // Takes in what the watch reported; false once the socket or the lock file is not ours.
  bool StillOurs();

 private:
  struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
  };
  ServiceClaim(int listenFd, std::filesystem::path socketPath, Identity socket,
               std::filesystem::path lockPath, int lockPin, Identity lock, int rootLock);
  static bool Is(const std::filesystem::path& path, const Identity& identity);

  int listenFd_;
  int watchFd_ = -1;
  std::filesystem::path socketPath_;
  Identity socket_;
  std::filesystem::path lockPath_;
  int lockPin_;
  Identity lock_;
  int rootLock_;
};

}  // namespace tarn::service
