// What the whole-process benchmarks share: medians, a process's processor time, and a private
// desktop (virtual display with a notification area) driven with xdotool.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "testsupport/installed_machine.h"
#include "testsupport/processes.h"

namespace bench {

double Median(std::vector<double> values);

// A tone of its own (400 Hz for card 1, 100 Hz higher for each further card, -6 dBFS) on every
// input pair of the machine's cards, so that every meter stays lit.
void ToneOnEveryInput(const testsupport::InstalledMachine& machine, int cards);

// Processor time (user + system) of a process so far, in seconds.
double CpuSeconds(pid_t pid);
// The same to the nanosecond, summed over the threads the process has now (those that ended are
// not counted): for figures of a few hundred milliseconds, where the clock ticks of CpuSeconds
// would be too coarse.
double ThreadCpuSeconds(pid_t pid);

// Whether the programs a desktop needs are installed; names the first one missing.
bool DesktopToolsPresent(const char* benchName);

// The card service of a machine root: the process running its installed Tarndrv.VXD; 0 if none.
pid_t CardServicePid(const std::string& root);

// Processor time of a manager and of the card service beside it over a number of seconds.
struct CpuShare {
  double managerSeconds = 0;
  double serviceSeconds = 0;
};
CpuShare MeasureCpu(pid_t manager, pid_t service, int seconds);
// Once the manager's windows have settled, measures as MeasureCpu does beside the card service of
// root, prints the figure of `what` against its target and ends the manager.
void ReportCpuAndEnd(testsupport::Process& manager, const std::string& root, int seconds, const std::string& what,
                     double targetPercent);

class Desktop {
 public:
  // A screen of the given size, as Xvfb takes it.
  explicit Desktop(const std::string& size = "800x600");
  std::vector<std::string> Env() const;
  std::string Xdo(const std::vector<std::string>& args) const;
  bool IconInTray() const;
  bool Shown(const std::string& title) const;
  // Double-clicks the tray icon until the control window shows; false if it never does.
  bool OpenControlWindow() const;
  // Clicks a box of the control window by its top in the check panel, and waits for the window
  // of that title; false if it does not show.
  bool TickControlBox(int top, const std::string& title) const;
  // Opens the control window and from it both mixers (the input mixer moved aside, so that the
  // next box can be clicked); false if one does not show.
  bool OpenBothMixers() const;

 private:
  std::optional<testsupport::VirtualDisplay> display_;
  std::optional<testsupport::Process> tray_;
};

}  // namespace bench
