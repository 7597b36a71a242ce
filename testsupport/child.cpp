/*
 * Runs a program to its end or to a deadline and hands back its exit code and what it printed. Run
 * does the work for both public functions: it spawns the child on pipes, polls them until both
 * have ended or time is up, then reaps the child. If the pipes or the spawn fail, exitCode keeps
 * its initial -1.
 */
#include "testsupport/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/files/machine.h"

extern char** environ;

namespace testsupport {

std::string ProgramPath(const std::string& name) { return (machine::ProgramDir() / name).string(); }

namespace {

// stdoutPath null: the output is collected like the errors.
ChildResult Run(const char* stdoutPath, const std::string& name, const std::vector<std::string>& args,
                int timeoutMs) {
  ChildResult result;
  // O_CLOEXEC keeps the raw pipe ends out of the child; the copies dup2 makes on 1 and 2 lose the
  // flag and survive the exec.
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (stdoutPath) {
    posix_spawn_file_actions_addopen(&fa, 1, stdoutPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  } else {
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  }
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  const std::string path = ProgramPath(name);
  std::vector<std::string> all{path};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // A pipe ends only once its last writer is gone, so the parent's copies go before reading. With
  // stdoutPath set nobody writes to outPipe: it ends at once and out stays empty.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    result.err = "cannot start " + path;
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      // Dying from this signal gives 128 + 9 = 137; output read so far is kept.
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips a negative descriptor, so the slot stays and i still tells out from err.
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace

ChildResult RunProgram(const std::string& name, const std::vector<std::string>& args, int timeoutMs) {
  return Run(nullptr, name, args, timeoutMs);
}

ChildResult RunProgramWritingTo(const std::string& stdoutPath, const std::string& name,
                                const std::vector<std::string>& args, int timeoutMs) {
  return Run(stdoutPath.c_str(), name, args, timeoutMs);
}

}  // namespace testsupport
