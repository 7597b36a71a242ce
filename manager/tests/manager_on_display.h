// The manager for real: on a virtual display of its own with a notification area, driven with the
// mouse and keys as a user would.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/installed_machine.h"
#include "testsupport/processes.h"

namespace mgrtest {

class ManagerOnDisplay : public testing::Test {
 protected:
  void SetUp() override;

  std::vector<std::string> Env() const;
  std::string Xdo(const std::vector<std::string>& args) const;
  // Whether the notification area holds an icon: it is as wide as its icons.
  std::optional<std::pair<int, int>> TrayIconCentre() const;
  std::pair<int, int> WaitForTrayIcon() const;
  std::string WaitForWindow(const std::string& title) const;
  bool ControlWindowShown() const;
  void Click(std::pair<int, int> at, const std::string& button, int count = 1) const;

  testsupport::InstalledMachine machine_;
  std::optional<testsupport::VirtualDisplay> display_;
  std::optional<testsupport::Process> tray_;
};

}  // namespace mgrtest
