/*
 * Runs whole programs on a private X display and reads what they cost from /proc. A benchmark
 * starts the display and its tray, launches the manager with the same environment, and reaches the
 * mixers through simulated clicks, checking each step by asking xdotool which windows exist.
 * Processor time comes from counters that only grow, so a figure is the difference of two readings
 * around a sleep. Lookups that find nothing give 0, false or an empty text instead of an error.
 */
#include "manager/bench/bench_support.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>
#include <thread>

#include "testsupport/wait.h"

namespace bench {

using namespace std::chrono_literals;

// Sorts its own copy and takes the element at size / 2, so an even count gives the upper of the
// two middle values: of 30 values, the 16th smallest. No values give 0.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void ToneOnEveryInput(const testsupport::InstalledMachine& machine, int cards) {
  for (int card = 1; card <= cards; ++card) {
    for (const char* pair : {"1-2", "3-4", "5-6", "7-8"}) {
      machine.Tarnctl({"source", std::to_string(card), pair, "in", "tone", std::to_string(300 + 100 * card), "-6"});
    }
  }
}

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself hold spaces or ")", so counting fields
  // starts after the last ")". A process that is gone leaves the text empty and yields 0.
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  if (text.rfind(')') == std::string::npos) return 0;
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  long utime = 0, stime = 0;
  // Skipping ") " lands on field 3, the state; eleven reads pass fields 3 to 13, which leaves
  // utime (14) and stime (15), both in clock ticks.
  for (int i = 3; i <= 13; ++i) fields >> skip;
  fields >> utime >> stime;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double ThreadCpuSeconds(pid_t pid) {
  namespace fs = std::filesystem;
  std::error_code error;
  double seconds = 0;
  // With the error code, a process that no longer exists gives an empty listing and thus 0
  // seconds.
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double ns = 0;
    // The first number of schedstat is the thread's time on the processor in nanoseconds; a thread
    // whose file can't be read adds nothing.
    if (schedstat >> ns) seconds += ns / 1e9;
  }
  return seconds;
}

bool DesktopToolsPresent(const char* benchName) {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/trayer", "/usr/bin/xdotool"}) {
    if (!std::filesystem::exists(tool)) {
      std::printf("%s: %s is missing; skipped\n", benchName, tool);
      return false;
    }
  }
  return true;
}

Desktop::Desktop(const std::string& size) {
  // The display has to exist before the tray, because Env() reads its name.
  display_.emplace(size);
  tray_.emplace("/usr/bin/trayer", std::vector<std::string>{"--edge", "bottom", "--align", "right",
                                                            "--widthtype", "request", "--height", "24"},
                Env());
  testsupport::WaitFor([&] { return !Xdo({"search", "--name", "^panel$"}).empty(); }, 10s);
}

std::vector<std::string> Desktop::Env() const { return {"DISPLAY=" + display_->Name(), "QT_QPA_PLATFORM=xcb"}; }

std::string Desktop::Xdo(const std::vector<std::string>& args) const {
  return testsupport::Output("/usr/bin/xdotool", args, Env());
}

pid_t CardServicePid(const std::string& root) {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    std::string first;
    // Arguments in cmdline are separated by NUL bytes, so this reads just the first one, which
    // must begin with the root path.
    std::getline(cmdline, first, '\0');
    if (first.rfind(root, 0) == 0) return static_cast<pid_t>(std::atoi(name.c_str()));
  }
  return 0;
}

CpuShare MeasureCpu(pid_t manager, pid_t service, int seconds) {
  const double managerBefore = CpuSeconds(manager);
  const double serviceBefore = service ? CpuSeconds(service) : 0;
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return {CpuSeconds(manager) - managerBefore, service ? CpuSeconds(service) - serviceBefore : 0};
}

void ReportCpuAndEnd(testsupport::Process& manager, const std::string& root, int seconds, const std::string& what,
                     double targetPercent) {
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // The percentage is of one core: 0.3 s used over 10 s prints as 300 ms and 3.00 %.
  const CpuShare used = MeasureCpu(manager.Pid(), CardServicePid(root), seconds);
  std::printf("%s: %.0f ms of processor time over %d s (%.2f %% of one core; target < %g %%); card service "
              "beside it: %.0f ms (%.2f %%)\n",
              what.c_str(), used.managerSeconds * 1000, seconds, used.managerSeconds * 100 / seconds, targetPercent,
              used.serviceSeconds * 1000, used.serviceSeconds * 100 / seconds);
  manager.Signal(SIGTERM);
  manager.Wait(std::chrono::seconds(10));
}

namespace {

// Reads the number after a key in xdotool's KEY=value lines; atoi stops at the line's end, and a
// missing key gives 0. A key written with a leading newline matches only at the start of a line.
int Field(const std::string& text, const char* key) {
  const auto at = text.find(key);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + std::strlen(key));
}

}  // namespace

bool Desktop::Shown(const std::string& title) const {
  // The anchors matter: without them "Tarn 8 Midi" would also match the titles of both mixers.
  return !Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}).empty();
}

bool Desktop::OpenControlWindow() const {
  testsupport::WaitFor([&] { return IconInTray(); }, 20s);
  const std::string panel = Xdo({"search", "--name", "^panel$", "getwindowgeometry", "--shell"});
  // Aims at the middle of the panel, which is the icon when it is the only one: X=776 and WIDTH=24
  // give 788.
  const int iconX = Field(panel, "X=") + Field(panel, "WIDTH=") / 2;
  const int iconY = Field(panel, "\nY=") + Field(panel, "HEIGHT=") / 2;
  for (int attempt = 0; attempt < 3 && !Shown("Tarn 8 Midi"); ++attempt) {
    Xdo({"mousemove", std::to_string(iconX), std::to_string(iconY), "click", "--repeat", "2", "--delay", "80", "1"});
    testsupport::WaitFor([&] { return Shown("Tarn 8 Midi"); }, 4s);
  }
  return Shown("Tarn 8 Midi");
}

bool Desktop::TickControlBox(int top, const std::string& title) const {
  const std::string control = Xdo({"search", "--onlyvisible", "--name", "^Tarn 8 Midi$", "getwindowgeometry", "--shell"});
  Xdo({"mousemove", std::to_string(Field(control, "X=") + 30), std::to_string(Field(control, "\nY=") + top + 10),
       "click", "1"});
  return testsupport::WaitFor([&] { return Shown(title); }, 10s);
}

bool Desktop::OpenBothMixers() const {
  if (!OpenControlWindow() || !TickControlBox(4, "Tarn 8 Midi Analog Inputs")) return false;
  Xdo({"search", "--onlyvisible", "--name", "^Tarn 8 Midi Analog Inputs$", "windowmove", "400", "0"});
  return TickControlBox(23, "Tarn 8 Midi Analog Outputs");
}

bool Desktop::IconInTray() const {
  const std::string out = Xdo({"search", "--name", "^panel$", "getwindowgeometry", "--shell"});
  // The panel is as wide as its icons request, so a width of at least 16 pixels counts as an icon
  // being there.
  const auto at = out.find("WIDTH=");
  return at != std::string::npos && std::atoi(out.c_str() + at + 6) >= 16;
}

}  // namespace bench
