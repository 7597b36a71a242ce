// Whole-process figures of the manager: start to tray icon, one configuration request, and the
// processor time of a manager idle in the tray. Needs Xvfb, trayer and xdotool.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "manager/bench/bench_support.h"
#include "manager/driverlink/ConfigChannel.h"
#include "testsupport/installed_machine.h"
#include "testsupport/processes.h"
#include "testsupport/wait.h"

namespace {

using bench::CpuSeconds;
using bench::Median;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 30;
  if (!bench::DesktopToolsPresent("bench_startup")) return 0;
  testsupport::InstalledMachine machine(2);
  bench::Desktop desktop;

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
