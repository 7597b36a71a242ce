/*
 * Starts helper programs and looks after them until they are reaped. Spawn does every start;
 * Process keeps the pid and ends the program with its own lifetime, Output runs one to its end for
 * its text, and VirtualDisplay runs Xvfb as a Process. Wait is where a Process learns its exit
 * code, on which Signal, Running and the destructor rely.
 */
#include "testsupport/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "testsupport/wait.h"

extern char** environ;

namespace testsupport {
namespace {

std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env(extra);
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // The '=' belongs to the compared name: with "DISPLAY=:5" given, an inherited "DISPLAY=:0" is
    // dropped but "DISPLAY_X=1" stays.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || x.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

pid_t Spawn(const std::string& path, const std::vector<std::string>& args,
            const std::vector<std::string>& extraEnv, int outFd, bool keepStderr = false) {
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = Environment(extraEnv);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  if (!keepStderr) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  // The pointer vectors are temporaries that live until this call returns; their strings stay in
  // argv and env.
  const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, Pointers(argv).data(),
                             Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

}  // namespace

Process::Process(const std::string& path, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv, bool quiet) {
  const int devNull = quiet ? open("/dev/null", O_WRONLY | O_CLOEXEC) : -1;
  // A program that speaks keeps its complaints too: they tell why it ended early.
  pid_ = Spawn(path, args, extraEnv, devNull, !quiet);
  if (devNull >= 0) close(devNull);
}

Process::Process(const std::string& path, const std::vector<std::string>& args, int stdoutFd)
    : pid_(Spawn(path, args, {}, stdoutFd)) {}

Process::~Process() {
  // A reaped pid may already belong to another process, so nothing is sent once exitCode_ is set.
  if (pid_ <= 0 || exitCode_) return;
  kill(pid_, SIGTERM);
  if (!Wait(std::chrono::seconds(3))) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void Process::Signal(int signal) {
  if (Started() && !exitCode_) kill(pid_, signal);
}

// Wait's optional is tested, not the code in it, so a program that ended with 0 counts as ended.
// One found dead here is reaped and its code kept.
bool Process::Running() { return Started() && !Wait(std::chrono::milliseconds(0)); }

std::optional<int> Process::Wait(std::chrono::milliseconds timeout) {
  if (exitCode_ || pid_ <= 0) return exitCode_;
  int status = 0;
  if (testsupport::WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout)) {
    // A child ended by SIGTERM gives 128 + 15 = 143.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return exitCode_;
}

std::string Output(const std::string& path, const std::vector<std::string>& args,
                   const std::vector<std::string>& extraEnv) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = Spawn(path, args, extraEnv, fds[1]);
  close(fds[1]);
  std::string out;
  char buf[4096];
  // Reading comes before waitpid: a child that prints more than the pipe holds would block with
  // nobody reading, and both would wait for ever.
  for (ssize_t n; pid > 0 && (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return out;
}

VirtualDisplay::VirtualDisplay(const std::string& size, Reset reset) {
  // Xvfb picks a free display itself and says which: no race with other tests choosing numbers.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  std::vector<std::string> args{"-displayfd", "1", "-screen", "0", size + "x24", "-nolisten", "tcp"};
  // Without it a test's own look at the screen (xdotool), as the last client, would make the
  // program under test miss the display when it connects just then.
  if (reset == Reset::Never) args.push_back("-noreset");
  server_.emplace("/usr/bin/Xvfb", args, fds[1]);
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  // Xvfb writes the number and a newline, so a 7 becomes ":7". An empty number means it said
  // nothing within 20 s or ended first.
  ready_ = !number.empty() && server_->Running();
  if (ready_) name_ = ":" + number;
}

}  // namespace testsupport
