#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "driver/client/cardclient.h"
#include "platform/files/files.h"
#include "platform/files/machine.h"

extern char** environ;

namespace tarn::cardclient {

// The service detaches itself and its first process exits once the socket listens (or another
// instance was found), so waiting for that process is waiting for the service to be ready.
bool StartService(std::string* error) {
  const auto program = FindNoCase(machine::SystemDir(), proto::kServiceFile);
  if (!program) {
    if (error) *error = std::string("the card service ") + proto::kServiceFile + " is not installed in " +
                        machine::SystemDir().string();
    return false;
  }
  const std::string path = program->string();
  std::vector<char*> argv{const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    if (error) *error = "cannot start " + path + ": " + std::strerror(rc);
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (error) *error = "the card service " + path + " did not start";
    return false;
  }
  return true;
}

}  // namespace tarn::cardclient
