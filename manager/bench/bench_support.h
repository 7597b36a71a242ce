// What the whole-process benchmarks share: medians, a process's processor time, and a private
// desktop (virtual display with a notification area) driven with xdotool.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "testsupport/processes.h"

namespace bench {

double Median(std::vector<double> values);

// Processor time (user + system) of a process so far, in seconds.
double CpuSeconds(pid_t pid);

// Whether the programs a desktop needs are installed; names the first one missing.
bool DesktopToolsPresent(const char* benchName);

class Desktop {
 public:
  Desktop();
  std::vector<std::string> Env() const;
  std::string Xdo(const std::vector<std::string>& args) const;
  bool IconInTray() const;

 private:
  std::optional<testsupport::VirtualDisplay> display_;
  std::optional<testsupport::Process> tray_;
};

}  // namespace bench
