// The manager's resident memory on a 4-card machine: idle in the tray, with the control window,
// both mixers and the first card's settings open, and after the control window has closed them
// all. Needs Xvfb, trayer and xdotool.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "manager/bench/bench_support.h"
#include "testsupport/installed_machine.h"
#include "testsupport/processes.h"
#include "testsupport/wait.h"

namespace {

using namespace std::chrono_literals;

// A line of /proc/PID/status in MB (VmRSS: all resident memory; RssAnon: the part that is the
// program's own data, without the pages of code and fonts read from files); 0 when unreadable.
double StatusMb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return 0;
}

struct Resident {
  double all = 0;
  double anon = 0;
};

Resident ResidentMb(pid_t pid) { return {StatusMb(pid, "VmRSS"), StatusMb(pid, "RssAnon")}; }

// Brings the control window to the front, so that a click on a box is not caught by a window
// that covers it.
void FrontControlWindow(const bench::Desktop& desktop) {
  desktop.Xdo({"search", "--onlyvisible", "--name", "^Tarn 8 Midi$", "windowraise"});
  std::this_thread::sleep_for(300ms);
}

const struct {
  int top;
  const char* title;
} kBoxes[] = {{4, "Tarn 8 Midi Analog Inputs"},
              {23, "Tarn 8 Midi Analog Outputs"},
              {48, "Tarn 8 Midi Einstellungen Karte #1"}};

}  // namespace

int main() {
  if (!bench::DesktopToolsPresent("bench_memory")) return 0;
  testsupport::InstalledMachine machine(4);
  bench::Desktop desktop;
  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, desktop.Env());
  testsupport::WaitFor([&] { return desktop.IconInTray(); }, 20s);
  std::this_thread::sleep_for(2s);
  const Resident idle = ResidentMb(manager.Pid());

  if (!desktop.OpenControlWindow()) {
    std::printf("bench_memory: the control window did not show\n");
    return 1;
  }
  std::this_thread::sleep_for(1s);
  const Resident controlOnly = ResidentMb(manager.Pid());
  std::printf("tarnmgr resident memory on 4 cards (own data in brackets): in the tray %.1f MB (%.1f), control "
              "window shown %.1f MB (%.1f)\n",
              idle.all, idle.anon, controlOnly.all, controlOnly.anon);
  // Twenty rounds: memory that the first round keeps for reuse stays level after it; a leak grows.
  constexpr int kRounds = 20;
  for (int round = 1; round <= kRounds; ++round) {
    for (const auto& box : kBoxes) {
      FrontControlWindow(desktop);
      if (!desktop.TickControlBox(box.top, box.title)) {
        std::printf("bench_memory: \"%s\" did not show\n", box.title);
        return 1;
      }
    }
    std::this_thread::sleep_for(1s);  // the meters run
    const Resident allOpen = ResidentMb(manager.Pid());
    // Cleared again, the last first (this desktop has no window manager to close a window with).
    for (int i = 2; i >= 0; --i) {
      FrontControlWindow(desktop);
      desktop.Xdo({"search", "--onlyvisible", "--name", "^Tarn 8 Midi$", "mousemove", "--window", "%1", "30",
                   std::to_string(kBoxes[i].top + 10), "click", "1"});
      if (!testsupport::WaitFor([&] { return !desktop.Shown(kBoxes[i].title); }, 10s)) {
        std::printf("bench_memory: \"%s\" did not close\n", kBoxes[i].title);
        return 1;
      }
    }
    if (round != 1 && round != kRounds) continue;
    std::this_thread::sleep_for(2s);
    const Resident closed = ResidentMb(manager.Pid());
    std::printf("  after round %d: both mixers and the settings open %.1f MB (%.1f), closed again %.1f MB (%.1f); "
                "against the control window alone %+.1f %% (own data %+.1f %%; target within 3 %%)\n",
                round, allOpen.all, allOpen.anon, closed.all, closed.anon,
                (closed.all - controlOnly.all) * 100 / controlOnly.all,
                (closed.anon - controlOnly.anon) * 100 / controlOnly.anon);
  }
  manager.Signal(SIGTERM);
  manager.Wait(10s);
  return 0;
}
