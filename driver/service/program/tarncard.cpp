// The card service (installed as Tarndrv.VXD): the simulated card of this machine root.
//
// Started without arguments it detaches from its starter, which it leaves (exit 0) once it
// listens or has found a service already running; --foreground keeps it attached.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "driver/service/card_service.h"
#include "driver/service/hardware.h"
#include "driver/service/instance.h"
#include "driver/service/server.h"
#include "platform/files/machine.h"

namespace {

constexpr int kReadyTimeoutMs = 10000;

// The starter's side of a detached start: waits for the service's word, exits with it.
[[noreturn]] void AwaitReadiness(int readFd) {
  pollfd p{readFd, POLLIN, 0};
  char word = 1;
  if (poll(&p, 1, kReadyTimeoutMs) <= 0 || read(readFd, &word, 1) != 1) word = 1;
  _exit(word);
}

// Leaves the starter; returns the descriptor on which to report readiness.
int Detach() {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid > 0) {
    close(pipeFds[1]);
    AwaitReadiness(pipeFds[0]);
  }
  close(pipeFds[0]);
  setsid();
  const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (devNull >= 0) {
    dup2(devNull, STDIN_FILENO);
    close(devNull);
  }
  fcntl(pipeFds[1], F_SETFD, FD_CLOEXEC);
  return pipeFds[1];
}

void Report(int& readyFd, char word) {
  if (readyFd < 0) return;
  [[maybe_unused]] auto n = write(readyFd, &word, 1);
  close(readyFd);
  readyFd = -1;
}

// A detached service must not hold its starter's output open (a caller reading it to the end
// would wait for the service to end): what it says from now on goes to a log file.
void LeaveStarterOutput() {
  const auto log = machine::RuntimeDir() / "cardservice.log";
  const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(devNull, STDOUT_FILENO);
  dup2(fd >= 0 ? fd : devNull, STDERR_FILENO);
  if (fd >= 0) close(fd);
  if (devNull >= 0) close(devNull);
}

// SIGTERM and SIGINT arrive as a readable descriptor in the event loop; blocked before any
// thread starts, so that every thread leaves them to it.
int TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  return signalfd(-1, &set, SFD_CLOEXEC);
}

// A machine that requires an audio server gets its cards on it before the service says it is
// ready, or the start fails; with auto the event loop looks for one once the first requests are
// served (a look costs milliseconds even when no server runs).
bool JoinRequiredAudioServer(tarn::service::CardService& service) {
  using tarn::service::LiveAudio;
  std::string why;
  if (service.ConnectLive(&why)) {
    std::cerr << "card service: the cards are on the audio server \"" << LiveAudio::ServerName() << "\"\n";
    return true;
  }
  std::cerr << "card service: hardware.ini requires an audio server ([Audio] Server=jack), but " << why
            << " (server \"" << LiveAudio::ServerName() << "\")\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool foreground = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--foreground") == 0) {
      foreground = true;
    } else {
      std::cerr << "usage: " << argv[0] << " [--foreground]\n";
      return 2;
    }
  }
  int readyFd = foreground ? -1 : Detach();
  // Every path the service uses is absolute: the root is fixed before it leaves its starter's
  // folder, so that no file it opens depends on where it was started.
  machine::Root();
  if (chdir("/") != 0) std::cerr << "card service: cannot change to /: " << std::strerror(errno) << "\n";
  const int signalFd = TerminationSignals();

  std::unique_ptr<tarn::service::ServiceClaim> claim;
  std::string error;
  switch (tarn::service::ServiceClaim::Take(&claim, &error)) {
    case tarn::service::ClaimResult::kAlreadyRunning:
      Report(readyFd, 0);
      return 0;
    case tarn::service::ClaimResult::kFailed:
      std::cerr << "card service: " << error << "\n";
      Report(readyFd, 1);
      return 1;
    case tarn::service::ClaimResult::kListening:
      break;
  }
  const auto hardware = tarn::service::LoadHardware(std::cerr);
  tarn::service::CardService service(hardware, std::cerr);
  service.MapMeters();
  tarn::service::Server server(service, std::move(claim), signalFd, hardware.idleMs);
  if (readyFd >= 0) LeaveStarterOutput();
  if (hardware.audioServer == tarn::service::AudioServerUse::Jack && !JoinRequiredAudioServer(service)) {
    Report(readyFd, 1);
    return 1;
  }
  Report(readyFd, 0);
  server.Run();
  return 0;
}
