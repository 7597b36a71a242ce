// Programs that a test runs beside itself (a virtual display, the uninstaller on it, xdotool),
// each stopped by its process id when the test is done with it.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class Process {
 public:
  // extraEnv: "NAME=value" entries added to this process's environment. A quiet program's
  // output and errors go nowhere; any other's go where the test's own go.
  Process(const std::string& path, const std::vector<std::string>& args,
          const std::vector<std::string>& extraEnv = {}, bool quiet = true);
  // Standard output goes to stdoutFd.
  Process(const std::string& path, const std::vector<std::string>& args, int stdoutFd);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  bool Running();
  void Signal(int signal);
  // The exit code once the program has ended within timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

// Runs a program to its end and returns what it printed.
std::string Output(const std::string& path, const std::vector<std::string>& args,
                   const std::vector<std::string>& extraEnv = {});

// An X server of its own on a display number that nobody uses (Xvfb chooses it).
class VirtualDisplay {
 public:
  // Whether the server resets when its last client leaves, as a bare X server does; while it
  // resets it refuses new clients. A test display stays as it is.
  enum class Reset { Never, WhenLastClientLeaves };
  // A screen of the given size, as Xvfb takes it ("800x600").
  explicit VirtualDisplay(const std::string& size = "800x600", Reset reset = Reset::Never);
  bool Ready() const { return ready_; }
  const std::string& Name() const { return name_; }  // ":93"

 private:
  std::string name_;
  std::optional<Process> server_;
  bool ready_ = false;
};

}  // namespace testsupport
