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
  explicit ManagerOnDisplay(int cards = 2) : machine_(cards) {}
  void SetUp() override;

  std::vector<std::string> Env() const;
  std::string Xdo(const std::vector<std::string>& args) const;
  // Whether the notification area holds an icon: it is as wide as its icons.
  std::optional<std::pair<int, int>> TrayIconCentre() const;
  std::pair<int, int> WaitForTrayIcon() const;
  std::string WaitForWindow(const std::string& title) const;
  bool ControlWindowShown() const;
  void Click(std::pair<int, int> at, const std::string& button, int count = 1) const;

  // A window manager for title bars and close boxes (IceWM without its task bar), the tray
  // staying trayer's; skips the test when IceWM is not installed.
  void StartWindowManager();
  // Double-clicks the tray icon until the control window shows.
  void OpenControlWindow();
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };
  // The client area of a window on the screen.
  Rect Geometry(const std::string& id) const;
  // A left click at a point of a window's client area.
  void ClickAt(const std::string& window, int x, int y) const;

  testsupport::InstalledMachine machine_;
  std::optional<testsupport::VirtualDisplay> display_;
  std::optional<testsupport::Process> tray_;
  std::optional<testsupport::Process> wm_;
};

}  // namespace mgrtest
