// The manager for real: on a virtual display of its own with a notification area, driven with the
// mouse and keys as a user would.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "manager/controls/audioctl32.h"
#include "platform/wintypes.h"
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

struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// A mixer window of the manager on that display, under a window manager for the close boxes:
// the manager started, its control window opened from the tray, and what the screen shows read
// back pixel by pixel.
class MixerOnDisplay : public ManagerOnDisplay {
 protected:
  void SetUp() override;

  void OpenControlWindow();
  ScreenRect Geometry(const std::string& id) const;
  bool Shown(const std::string& title) const;
  void ClickAt(const std::string& window, int x, int y) const;
  // A box of the control window, by its top in the check panel.
  void ClickControlBox(int top) const;
  // The close box in the window manager's title bar, at the frame's top right.
  void ClickCloseBox(const std::string& window) const;
  // The colour of a screen pixel as "r,g,b".
  std::string Pixel(int x, int y) const;
  static bool Grey(const std::string& rgb);
  DWORD Get(const char* kind, int card, int pair) const;

  // Client x of a channel's strip: the mixer group's bevel (2), the spacer (7), the strip (6),
  // 320 per card and 80 per pair.
  static int StripX(int channel);
  // Screen centre of a lamp of a channel's meter, whose meter strip starts meterTop below the
  // client's top.
  std::pair<int, int> Lamp(const std::string& window, int meterTop, int channel, int lamp) const;
  // The lamp a peak lights, as the mixers' meters map it.
  int LampOf(int peak) const;

  std::unique_ptr<TLevelMeter> referenceMeter_;
  std::optional<testsupport::Process> wm_;
  std::optional<testsupport::Process> manager_;
};

}  // namespace mgrtest
