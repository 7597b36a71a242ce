// The settings dialog for real: a 4-card machine, the manager on a virtual display with a tray and
// a window manager, the dialog opened from the control window with a click, changed, applied,
// refused while an application plays on the card, and walked through the cards with ">>".
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "manager/driverlink/DeviceMap.h"
#include "manager/settings/frmCfg.h"
#include "manager/tests/manager_on_display.h"
#include "manager/tests/request_log.h"
#include "manager/tests/settings_fixture.h"
#include "platform/profile/profile.h"
#include "platform/winmm/wave.h"
#include "testsupport/wait.h"

namespace {

using namespace std::chrono_literals;
using Words = std::vector<std::string>;
using mgrtest::Rect;

std::string Title(int card) { return "Tarn 8 Midi Einstellungen Karte #" + std::to_string(card); }

class SettingsOnDisplay : public mgrtest::ManagerOnDisplay {
 protected:
  SettingsOnDisplay() : ManagerOnDisplay(4) {}

  void SetUp() override {
    ManagerOnDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<std::string> env = Env();
    env.push_back("TARN_BIN_DIR=" + log_.Dir());
    manager_.emplace(testsupport::ProgramPath("tarnmgr"), std::vector<std::string>{}, env);
    ASSERT_TRUE(OpenControlWindowFromTray());
    log_.Take();  // the start-up's "getstates"
    // The dialog's design, for the places of its controls.
    Application->Initialize();
    design_ = NewForm<TdlgCfg>(nullptr, designBlock_, 0, 4);
  }
  void TearDown() override {
    if (design_) design_->Free();
    winmm::ResetDrivers();
    deviceMap.Clear();
  }

  // Clicks the middle of a control of the dialog shown in window.
  void ClickControl(const std::string& window, TControl* control) const {
    ManagerOnDisplay::ClickControl(window, design_, control);
  }
  std::string StoredRecord(int card) const {
    const std::string out = machine_.Tarnctl({"config", "show", std::to_string(card)}).out;
    const auto at = out.find("bytes ");
    return at == std::string::npos ? "" : out.substr(at + 6, 440);
  }
  bool Gone(const std::string& title) const {
    return Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}).empty();
  }

  mgrtest::RequestLog log_;
  std::optional<testsupport::Process> manager_;
  ConfigBlock designBlock_{};
  TdlgCfg* design_ = nullptr;
  std::optional<testsupport::Process> player_;  // tarnctl play
};

TEST_F(SettingsOnDisplay, AClickOpensTheDialogWhoseChangesReachTheCard) {
  ClickAt(WaitForWindow("Tarn 8 Midi"), 28, 55);  // "Einstellungen"
  const std::string dialog = WaitForWindow(Title(1));
  ASSERT_FALSE(dialog.empty());
  EXPECT_EQ(log_.Take(), Words{"getconfig"});

  // A change and Apply: the card keeps it, and so does system.ini.
  const long before = ConfigField(1, "WriteIsPlayCursor");
  ClickControl(dialog, design_->chkWriteIsPlayCursor);
  ClickControl(dialog, design_->btnApply);
  EXPECT_TRUE(testsupport::WaitFor([&] { return ConfigField(1, "WriteIsPlayCursor") != before; }, 5s));
  EXPECT_EQ(log_.Take(), (Words{"reconfigurable", "setconfig"}));
  char stored[1024] = {};
  GetPrivateProfileStringA("Tarndrv", "Card1", "", stored, sizeof stored, "system.ini");
  EXPECT_EQ(stored, StoredRecord(1));

  // A GigaSampler move goes to the driver at once, without Apply: one step to the right on the
  // granularity bar.
  const TPoint knob = design_->tckKerning->ClientToScreen(TrackBarKnob(design_->tckKerning));
  const TPoint form = design_->ClientOrigin();
  ClickAt(dialog, knob.X - form.X, knob.Y - form.Y);
  std::this_thread::sleep_for(500ms);
  log_.Take();  // the click gives the bar the focus (and may move it a step itself)
  // On a loaded machine a key sent by the test tool is now and then lost: send it again then.
  Words sent;
  for (int attempt = 0; attempt < 3 && sent.empty(); ++attempt) {
    Xdo({"key", "Right"});
    testsupport::WaitFor([&] { return !(sent = log_.Take()).empty(); }, 4s);
  }
  EXPECT_EQ(sent, Words{"setconfig_onthefly"});

  // An application plays on the card: OK brings the error box and the dialog stays open.
  ClickControl(dialog, design_->chkWriteIsPlayCursor);
  player_.emplace(testsupport::ProgramPath("tarnctl"), std::vector<std::string>{"play", "1", "1-2", "10"});
  ASSERT_TRUE(testsupport::WaitFor(
      [&] { return machine_.Tarnctl({"status"}).out.find("playing") != std::string::npos; }, 5s));
  log_.Take();
  ClickControl(dialog, design_->btnOk);
  ASSERT_TRUE(Answer("Fehler", "Return"));
  EXPECT_FALSE(Gone(Title(1)));
  // Cancel closes it with nothing sent.
  ClickControl(dialog, design_->btnCancel);
  EXPECT_TRUE(testsupport::WaitFor([&] { return Gone(Title(1)); }, 5s));
  EXPECT_EQ(log_.Take(), Words{"reconfigurable"});
  player_->Signal(SIGINT);
  EXPECT_EQ(player_->Wait(5s), 128 + SIGINT) << "ended by Ctrl+C, as a shell reports it";
}

TEST_F(SettingsOnDisplay, GreaterWalksToCardFourEachDialogBelowRightOfTheLast) {
  ClickAt(WaitForWindow("Tarn 8 Midi"), 28, 55);
  std::string previous = WaitForWindow(Title(1));
  ASSERT_FALSE(previous.empty());
  // Moved to the top, so that the third card's ">>" is still on the 600-pixel screen.
  Xdo({"windowmove", "--sync", previous, "0", "0"});
  for (int card = 2; card <= 4; ++card) {
    ClickControl(previous, design_->btnNext);
    const std::string next = WaitForWindow(Title(card));
    ASSERT_FALSE(next.empty()) << card;
    const Rect a = Geometry(previous), b = Geometry(next);
    EXPECT_EQ(b.x - a.x, 24) << card;
    // From the third card on the dialog would reach under the taskbar of the 600-pixel screen:
    // the window manager moves it up.
    if (card < 3) {
      EXPECT_EQ(b.y - a.y, 24) << card;
    }
    previous = next;
  }
  // ">>" is disabled on the last card: a click opens nothing.
  ClickControl(previous, design_->btnNext);
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(Gone(Title(5)));
  // Escape is Cancel (the lower cards reach below the screen's edge).
  for (int card = 4; card >= 1; --card) {
    const std::string window = WaitForWindow(Title(card));
    Xdo({"windowactivate", "--sync", window});
    Xdo({"key", "Escape"});
    EXPECT_TRUE(testsupport::WaitFor([&] { return Gone(Title(card)); }, 5s)) << card;
  }
  EXPECT_EQ(log_.Take(), Words{"getconfig"});
}

}  // namespace
