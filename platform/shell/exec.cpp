/*
 * Starts programs through posix_spawn and offers Windows-style calls to wait for them, read their
 * exit code and close them, with the process id as the handle. The system hands out an exit status
 * only once, so whichever call reaps a child stores its code in a map under a mutex, where later
 * calls find it. Closing a handle drops that code, so it must be read before.
 */
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "platform/shell/shell.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr HINSTANCE SE_ERR_ACCESSDENIED = 5;

std::string Lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// The program a file name stands for, or empty when there is none.
fs::path ResolveProgram(const std::string& file) {
  std::string name = Lowered(fs::path(file).filename().string());
  if (name.size() > 4 && name.ends_with(".exe")) name.resize(name.size() - 4);
  // A bare name is looked up only in the program's own folder, in lower case and without ".exe":
  // "Setup.EXE" becomes "setup". PATH is not searched.
  if (file.find_first_of("/\\") == std::string::npos) {
    const fs::path own = machine::ProgramDir() / name;
    if (access(own.c_str(), X_OK) == 0) return own;
    return {};
  }
  const fs::path given = ResolveNoCase(file);
  return fs::is_regular_file(given) ? given : fs::path();
}

// Exit codes of processes started with a handle that were already reaped.
std::mutex g_mutex;
std::map<pid_t, int> g_exited;

bool Reap(pid_t pid, int flags) {
  int status = 0;
  const pid_t r = waitpid(pid, &status, flags);
  if (r != pid) return false;
  std::lock_guard lock(g_mutex);
  // Death by a signal is stored as 128 plus its number, so signal 9 gives 137.
  g_exited[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return true;
}

bool Exited(pid_t pid) {
  std::lock_guard lock(g_mutex);
  return g_exited.contains(pid);
}

HINSTANCE Start(const SHELLEXECUTEINFOA& info, pid_t& pid) {
  if (info.lpFile == nullptr) return ERROR_FILE_NOT_FOUND;
  const fs::path program = ResolveProgram(info.lpFile);
  if (program.empty()) return ERROR_FILE_NOT_FOUND;
  // Reached for a file given with a path; a bare name that cannot be executed already came back
  // empty as not found.
  if (access(program.c_str(), X_OK) != 0) return SE_ERR_ACCESSDENIED;

  std::vector<std::string> args{program.string()};
  for (auto& a : SplitCommandLine(info.lpParameters ? info.lpParameters : "")) args.push_back(std::move(a));
  std::vector<char*> argv;
  // Pointers are taken only once args is complete, because growing the vector may move the
  // strings.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (info.lpDirectory && *info.lpDirectory) {
    const fs::path dir = ResolveNoCase(info.lpDirectory);
    if (!fs::is_directory(dir)) {
      posix_spawn_file_actions_destroy(&actions);
      return ERROR_PATH_NOT_FOUND;
    }
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  }
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Results up to 32 mean failure to callers of this API, so any larger number reports success.
  return rc == 0 ? 42 : ERROR_FILE_NOT_FOUND;
}

}  // namespace

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  pid_t pid = 0;
  info->hInstApp = Start(*info, pid);
  if (info->hInstApp <= 32) {
    SetLastError(static_cast<DWORD>(info->hInstApp));
    return 0;
  }
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
    info->hProcess = pid;
  } else {
    // The caller gets no handle to close, so a thread reaps the child and then drops its stored
    // code.
    std::thread([pid] { Reap(pid, 0); CloseHandle(pid); }).detach();
  }
  return 1;
}

HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int showCmd) {
  SHELLEXECUTEINFOA info;
  info.hwnd = owner;
  info.lpVerb = verb;
  info.lpFile = file;
  info.lpParameters = parameters;
  info.lpDirectory = directory;
  info.nShow = showCmd;
  ShellExecuteExA(&info);
  return info.hInstApp;
}

DWORD WaitForSingleObject(HANDLE process, DWORD milliseconds) {
  const auto pid = static_cast<pid_t>(process);
  if (pid <= 0) return WAIT_FAILED;
  if (Exited(pid) || Reap(pid, WNOHANG)) return WAIT_OBJECT_0;
  if (milliseconds == 0) return WAIT_TIMEOUT;
  // waitpid has no timeout, but a pidfd becomes readable when the process ends, so poll can wait
  // with one.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return Reap(pid, WNOHANG) ? WAIT_OBJECT_0 : WAIT_FAILED;
  pollfd p{pidfd, POLLIN, 0};
  const int timeout = milliseconds == INFINITE ? -1 : static_cast<int>(milliseconds);
  int r;
  while ((r = poll(&p, 1, timeout)) < 0 && errno == EINTR) {
  }
  close(pidfd);
  if (r > 0 && Reap(pid, 0)) return WAIT_OBJECT_0;
  return r == 0 ? WAIT_TIMEOUT : WAIT_FAILED;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  const auto pid = static_cast<pid_t>(process);
  // A wait of zero also reaps a child that has just ended, which puts its code in the map before
  // the lookup below.
  if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
    *exitCode = STILL_ACTIVE;
    return 1;
  }
  std::lock_guard lock(g_mutex);
  auto it = g_exited.find(pid);
  if (it == g_exited.end()) return 0;
  *exitCode = static_cast<DWORD>(it->second);
  return 1;
}

BOOL CloseHandle(HANDLE process) {
  const auto pid = static_cast<pid_t>(process);
  std::lock_guard lock(g_mutex);
  if (g_exited.erase(pid) > 0) return 1;
  // Still running: let it be reaped in the background so that it leaves no zombie.
  std::thread([pid] {
    int status;
    waitpid(pid, &status, 0);
  }).detach();
  return 1;
}
