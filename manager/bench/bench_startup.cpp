// Whole-process figures of the manager: start to tray icon, one configuration request, and the
// processor time of a manager idle in the tray. Needs Xvfb, trayer and xdotool.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "manager/driverlink/ConfigChannel.h"
#include "testsupport/installed_machine.h"
#include "testsupport/processes.h"
#include "testsupport/wait.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Processor time (user + system) of a process so far, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 13; ++i) fields >> skip;
  fields >> utime >> stime;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

class Desktop {
 public:
  Desktop() {
    display_.emplace();
    tray_.emplace("/usr/bin/trayer", std::vector<std::string>{"--edge", "bottom", "--align", "right",
                                                              "--widthtype", "request", "--height", "24"},
                  Env());
    testsupport::WaitFor([&] { return !Xdo({"search", "--name", "^panel$"}).empty(); }, 10s);
  }
  std::vector<std::string> Env() const { return {"DISPLAY=" + display_->Name(), "QT_QPA_PLATFORM=xcb"}; }
  std::string Xdo(const std::vector<std::string>& args) const {
    return testsupport::Output("/usr/bin/xdotool", args, Env());
  }
  bool IconInTray() const {
    const std::string out = Xdo({"search", "--name", "^panel$", "getwindowgeometry", "--shell"});
    const auto at = out.find("WIDTH=");
    return at != std::string::npos && std::atoi(out.c_str() + at + 6) >= 16;
  }

 private:
  std::optional<testsupport::VirtualDisplay> display_;
  std::optional<testsupport::Process> tray_;
};

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 30;
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/trayer", "/usr/bin/xdotool"}) {
    if (!std::filesystem::exists(tool)) {
      std::printf("bench_startup: %s is missing; skipped\n", tool);
      return 0;
    }
  }
  testsupport::InstalledMachine machine(2);
  Desktop desktop;

  std::vector<double> startMs;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = Clock::now();
    testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, desktop.Env());
    testsupport::WaitFor([&] { return desktop.IconInTray(); }, 20s);
    startMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    manager.Signal(SIGTERM);
    manager.Wait(10s);
    testsupport::WaitFor([&] { return !desktop.IconInTray(); }, 5s);
  }
  std::printf("tarnmgr start to tray icon: median %.0f ms over %zu starts (icon polled every few ms)\n",
              Median(startMs), startMs.size());

  std::vector<double> requestMs;
  for (int i = 0; i < 30; ++i) {
    StateArray states{};
    const auto t0 = Clock::now();
    ConfigRequest(CFG_GETSTATES, &states, sizeof states);
    requestMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::printf("ConfigRequest \"getstates\" through rundll: median %.1f ms over %zu requests\n",
              Median(requestMs), requestMs.size());

  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, desktop.Env());
  testsupport::WaitFor([&] { return desktop.IconInTray(); }, 20s);
  std::this_thread::sleep_for(1s);  // let the start-up settle
  const pid_t pid = manager.Pid();
  const double before = CpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const double used = CpuSeconds(pid) - before;
  std::printf("tarnmgr idle in the tray: %.0f ms of processor time over %d s (%.3f %% of one core)\n",
              used * 1000, idleSeconds, used * 100 / idleSeconds);
  manager.Signal(SIGTERM);
  manager.Wait(10s);
  return 0;
}
