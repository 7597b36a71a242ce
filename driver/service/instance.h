// One card service per machine root: the listening socket is claimed under a lock file, held
// across probing for a running service, removing a socket left by a dead one, and binding.
#pragma once
#include <string>

namespace tarn::service {

enum class ClaimResult { kListening, kAlreadyRunning, kFailed };

// On kListening, *listenFd is the listening socket; on kFailed, *error says why.
ClaimResult ClaimServiceSocket(int* listenFd, std::string* error);
// Closes and removes the socket, under the same lock, so that a service starting meanwhile either
// still finds this one or finds no socket at all.
void ReleaseServiceSocket(int listenFd);

}  // namespace tarn::service
