// The manager for real: on a desktop of its own (a virtual display, IceWM with its taskbar's
// notification area), driven with the mouse and keys as a user would.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/forms.h"
#include "manager/controls/audioctl32.h"
#include "platform/wintypes.h"
#include "testsupport/desktop.h"
#include "testsupport/installed_machine.h"
#include "testsupport/processes.h"

namespace mgrtest {

// The titles of the manager's windows, as the window manager shows them.
inline constexpr char kInputs[] = "Tarn 8 Midi Analog Inputs";
inline constexpr char kOutputs[] = "Tarn 8 Midi Analog Outputs";
inline constexpr char kSettings[] = "Tarn 8 Midi Einstellungen Karte #1";

using testsupport::Rect;

class ManagerOnDisplay : public testing::Test {
 protected:
  explicit ManagerOnDisplay(int cards = 2) : machine_(cards) {}
  void SetUp() override;

  // The desktop's driving, under the names the tests use.
  std::vector<std::string> Env() const { return desktop_->Env(); }
  std::string Xdo(const std::vector<std::string>& args) const { return desktop_->Xdo(args); }
  std::optional<std::pair<int, int>> TrayIconCentre() const { return desktop_->TrayIconCentre(); }
  std::pair<int, int> WaitForTrayIcon() const;
  std::string WaitForWindow(const std::string& title) const { return desktop_->WaitForWindow(title); }
  bool ControlWindowShown() const { return desktop_->Shown("Tarn 8 Midi"); }
  Rect Geometry(const std::string& window) const { return desktop_->Geometry(window); }
  Rect FrameExtents(const std::string& window) const { return desktop_->FrameExtents(window); }
  int FrameLeft(const std::string& window) const { return FrameExtents(window).x; }
  int FrameTop(const std::string& window) const { return FrameExtents(window).y; }
  // The tray menu or another popup menu of the manager, or "".
  std::string PopupMenu(const testsupport::Process& program) const {
    return desktop_->PopupMenu(program.Pid(), "Tarn 8 Midi");
  }
  bool OpenControlWindowFromTray() const { return desktop_->OpenFromTray("Tarn 8 Midi"); }
  void Click(std::pair<int, int> at, const std::string& button, int count = 1) const {
    desktop_->Click(at, button, count);
  }
  void ClickAt(const std::string& window, int x, int y) const { desktop_->ClickAt(window, x, y); }
  bool ChooseFromSystemMenu(const std::string& window, const std::vector<std::string>& keys,
                            const std::function<bool()>& done) const {
    return desktop_->ChooseFromSystemMenu(window, keys, done);
  }
  void Press(const std::string& window, const std::vector<std::string>& keys) const { desktop_->Press(window, keys); }
  bool Answer(const std::string& title, const std::string& key) const { return desktop_->Answer(title, key); }

  // Clicks the middle of a control of `design` (a copy of the form made offscreen) in the window
  // that shows that form.
  void ClickControl(const std::string& window, const TForm* design, const TControl* control) const;
  // A field of a card's record as `tarnctl config show` prints it; -12345 when it is not there.
  long ConfigField(int card, const std::string& name) const;

  testsupport::InstalledMachine machine_;
  std::optional<testsupport::Desktop> desktop_;
};

// A mixer window of the manager on that desktop: the manager started, its control window opened
// from the tray, and what the screen shows read back pixel by pixel.
class MixerOnDisplay : public ManagerOnDisplay {
 protected:
  void SetUp() override;

  void OpenControlWindow() { ASSERT_TRUE(OpenControlWindowFromTray()); }
  bool Shown(const std::string& title) const { return desktop_->Shown(title); }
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
  std::optional<testsupport::Process> manager_;
};

}  // namespace mgrtest
