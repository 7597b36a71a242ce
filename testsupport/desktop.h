// A private desktop for end-to-end tests: a virtual display with the IceWM window manager, its
// win95 theme and its taskbar's notification area, configured as the demo's desktop.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/processes.h"

namespace testsupport {

class Desktop {
 public:
  Desktop();
  // True once the taskbar's notification area is there.
  bool Ready() const { return ready_; }
  const std::string& Name() const { return display_.Name(); }
  // The environment of a program on this desktop.
  std::vector<std::string> Env() const;
  std::string Xdo(const std::vector<std::string>& args) const;
  // The centre of the first icon in the taskbar's notification area, if there is one.
  std::optional<std::pair<int, int>> TrayIconCentre() const;

 private:
  VirtualDisplay display_;
  std::optional<Process> windowManager_;
  bool ready_ = false;
};

}  // namespace testsupport
