// Whole-process figures of the manager: start to tray icon beside a bare toolkit tray program,
// one configuration request, and the processor time of a manager idle in the tray. Needs Xvfb,
// trayer and xdotool.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// Milliseconds from the start of a program to its icon in the notification area; the program is
// ended again and its icon gone before this returns.
double StartToIcon(const bench::Desktop& desktop, const std::string& program) {
  const auto t0 = Clock::now();
  testsupport::Process started(program, {}, desktop.Env());
  testsupport::WaitFor([&] { return desktop.IconInTray(); }, 20s);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  started.Signal(SIGTERM);
  started.Wait(10s);
  testsupport::WaitFor([&] { return !desktop.IconInTray(); }, 5s);
  return ms;
}

// The manager against a bare toolkit program that only puts an icon into the tray, started the
// same way and taking turns, so that a busy machine slows both alike.
void CompareStarts(const bench::Desktop& desktop, const testsupport::InstalledMachine& machine, bool serviceRunning) {
  constexpr int kStarts = 7;
  std::vector<double> managerMs;
  std::vector<double> bareMs;
  for (int run = 0; run < kStarts; ++run) {
    if (serviceRunning) {
      machine.Tarnctl({"status"});
    } else {
      machine.Tarnctl({"stop"});
    }
    managerMs.push_back(StartToIcon(desktop, testsupport::ProgramPath("tarnmgr")));
    bareMs.push_back(StartToIcon(desktop, testsupport::ProgramPath("bare_tray")));
  }
  const double manager = Median(managerMs);
  const double bare = Median(bareMs);
  std::printf("start to tray icon, card service %s: tarnmgr median %.0f ms, bare Qt tray program %.0f ms: "
              "%.2fx (target <= 1.3x; %d starts each)\n",
              serviceRunning ? "running" : "stopped", manager, bare, bare > 0 ? manager / bare : 0, kStarts);
}

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 30;
  if (!bench::DesktopToolsPresent("bench_startup")) return 0;
  testsupport::InstalledMachine machine(2);
  bench::Desktop desktop;
  CompareStarts(desktop, machine, true);
  CompareStarts(desktop, machine, false);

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
