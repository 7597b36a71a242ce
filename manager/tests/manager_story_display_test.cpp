// A person's whole day with the manager on a real desktop, each step by mouse and keys and each
// effect read outside the manager: the card (tarnctl), the registry (tarnreg), the installation
// (tarn-setup) and the screen. Two cards installed; the manager started; both mixers and the
// settings used; the control window closed and opened again; the second card removed; the
// driver uninstalled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

#include "manager/mixer/MixerValues.h"
#include "manager/settings/frmCfg.h"
#include "manager/tests/manager_on_display.h"
#include "testsupport/wait.h"

namespace {

using namespace std::chrono_literals;
using mgrtest::Rect;

using mgrtest::kInputs;
using mgrtest::kOutputs;
using mgrtest::kSettings;
// The output mixer's fader row in its client: the ground's bevel (2), the top spacer (7), the
// monitoring header (20) and the faders' place in the scroll box (272).
constexpr int kOutScrollTop = 2 + 7 + 20;
constexpr int kOutFaderTop = kOutScrollTop + 272;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

class ManagerStory : public mgrtest::MixerOnDisplay {
 protected:
  void SetUp() override {
    MixerOnDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Application->Initialize();
    design_ = NewForm<TdlgCfg>(nullptr, designBlock_, 0, 2);
  }
  void TearDown() override {
    if (design_) design_->Free();
  }

  // Brings a window to the front, as a click on its title would.
  void Front(const std::string& window) const {
    Xdo({"windowactivate", "--sync", window});
    std::this_thread::sleep_for(200ms);
  }
  std::string Control() const { return WaitForWindow("Tarn 8 Midi"); }
  void ClickBox(int x, int y) const {
    const std::string control = Control();
    Front(control);
    ClickAt(control, x, y);
  }
  // Drags with the left button from a screen point by dy pixels.
  void Drag(int x, int y, int dy) const {
    Xdo({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
    Xdo({"mousemove", std::to_string(x), std::to_string(y + dy / 2)});
    Xdo({"mousemove", std::to_string(x), std::to_string(y + dy), "mouseup", "1"});
  }
  // Clicks the middle of a control of the settings dialog shown in window.
  void ClickSetting(const std::string& window, TControl* control) const { ClickControl(window, design_, control); }
  bool Gone(const std::string& title) const { return !Shown(title); }
  // What the user set, as the card holds it.
  std::vector<long> CardValues() const {
    return {static_cast<long>(Get("in-gain", 1, 0)), static_cast<long>(Get("in-mute", 1, 0)),
            static_cast<long>(Get("out-level", 1, 0)), static_cast<long>(Get("route", 1, 0)),
            ConfigField(1, "WriteIsPlayCursor")};
  }
  // The key lines of the registry that name the product.
  std::vector<std::string> ProductKeys() const {
    const auto exported = testsupport::RunProgram("tarnreg", {"export"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    std::vector<std::string> keys;
    std::istringstream lines(exported.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line[0] == '[' &&
          Upper(line).find("TARN") != std::string::npos) {
        keys.push_back(line);
      }
    }
    return keys;
  }

  ConfigBlock designBlock_{};
  TdlgCfg* design_ = nullptr;
};

TEST_F(ManagerStory, InstallUseEveryWindowRemoveACardAndUninstall) {
  // 1. Installed with two cards, the manager started: its icon is in the tray (SetUp opened the
  // control window from it with a double-click).
  ASSERT_TRUE(TrayIconCentre().has_value());
  ASSERT_TRUE(ControlWindowShown());
  ASSERT_EQ(machine_.Tarnctl({"set", "out-level", "1", "1-2", "80008000"}).exitCode, 0);

  // 2. Both mixers and the settings ticked.
  ClickBox(30, 4 + 10);
  const std::string inputs = WaitForWindow(kInputs);
  ASSERT_FALSE(inputs.empty());
  ClickBox(30, 23 + 10);
  const std::string outputs = WaitForWindow(kOutputs);
  ASSERT_FALSE(outputs.empty());
  ClickBox(28, 55);
  const std::string settings = WaitForWindow(kSettings);
  ASSERT_FALSE(settings.empty());

  // An input fader dragged down: both words of the linked pair follow.
  Front(inputs);
  const DWORD gainBefore = Get("in-gain", 1, 0);
  const double relative = double(GainPosition(LeftWord(gainBefore)) - kGainMin) / (kGainMax - kGainMin);
  Rect r = Geometry(inputs);
  Drag(r.x + StripX(1) + 12 + 2, r.y + 2 + 194 + 117 - static_cast<int>(100 * relative), 40);
  EXPECT_TRUE(testsupport::WaitFor([&] { return Get("in-gain", 1, 0) != gainBefore; }, 3s));
  // The mute of input 2.
  const DWORD muteBefore = Get("in-mute", 1, 0);
  ClickAt(inputs, StripX(2) + 28 + 10, 2 + 194 + 134 + 8);
  EXPECT_TRUE(testsupport::WaitFor([&] { return Get("in-mute", 1, 0) != muteBefore; }, 3s));

  // An output fader dragged down from level 0x8000 (position 64), and "IN 3-4" chosen for outputs 1-2.
  Front(outputs);
  r = Geometry(outputs);
  const int knobTop = 105 - static_cast<int>(std::lround(100.0 * (64 - 4) / 123));
  Drag(r.x + StripX(1) + 12 + 2 + 6, r.y + kOutFaderTop + knobTop + 5, 30);
  EXPECT_TRUE(testsupport::WaitFor([&] { return Get("out-level", 1, 0) != 0x80008000; }, 3s));
  ClickAt(outputs, 2 + 7 + 6 + 26, kOutScrollTop + 1 + 16 + 8);
  EXPECT_TRUE(testsupport::WaitFor([&] { return Get("route", 1, 0) == 0x00010000; }, 3s));

  // A setting changed and applied.
  Front(settings);
  const long cursorBefore = ConfigField(1, "WriteIsPlayCursor");
  ClickSetting(settings, design_->chkWriteIsPlayCursor);
  ClickSetting(settings, design_->btnApply);
  EXPECT_TRUE(testsupport::WaitFor([&] { return ConfigField(1, "WriteIsPlayCursor") != cursorBefore; }, 5s));
  const std::vector<long> chosen = CardValues();

  // 3. The control window closed with Alt+F4: every window goes; a double-click brings back the
  // control window and both mixers with the same values, where and as large as they were, not the
  // settings.
  const Rect inputsPlace = Geometry(inputs);
  const Rect outputsPlace = Geometry(outputs);
  bool closed = false;
  for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
    const std::string control = Control();
    Front(control);
    Press(control, {"alt+F4"});
    closed = testsupport::WaitFor(
        [&] { return !ControlWindowShown() && Gone(kInputs) && Gone(kOutputs) && Gone(kSettings); }, 3s);
  }
  ASSERT_TRUE(closed);
  ASSERT_TRUE(OpenControlWindowFromTray());
  EXPECT_TRUE(testsupport::WaitFor([&] { return Shown(kInputs) && Shown(kOutputs); }, 5s));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(Gone(kSettings));
  EXPECT_EQ(CardValues(), chosen);
  for (const auto& [title, before] : {std::pair{kInputs, inputsPlace}, std::pair{kOutputs, outputsPlace}}) {
    const Rect after = Geometry(WaitForWindow(title));
    EXPECT_EQ(std::make_tuple(after.x, after.y, after.w, after.h),
              std::make_tuple(before.x, before.y, before.w, before.h))
        << title;
  }

  // 4. The second card removed while everything is open: the manager frees its handles, ends
  // and takes its icon along.
  const auto removal = machine_.Tarnctl({"remove", "2"});
  EXPECT_EQ(removal.exitCode, 0) << removal.err;
  EXPECT_EQ(manager_->Wait(10s), 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return !TrayIconCentre().has_value(); }, 5s)) << "icon left behind";
  // The only client left is the tarnctl that asks; the manager's handles went with it.
  std::string status;
  EXPECT_TRUE(testsupport::WaitFor(
      [&] { return (status = machine_.Tarnctl({"status"}).out).find(" 1 client(s)") != std::string::npos; }, 5s))
      << status;

  // 5. Uninstalled: Yes to the removal, No to the restart.
  testsupport::Process uninstaller(testsupport::ProgramPath("tarnuninst"), {}, Env());
  ASSERT_TRUE(Answer("Warning", "y"));
  ASSERT_TRUE(Answer("Info", "n"));
  EXPECT_EQ(uninstaller.Wait(30s), 0);
  EXPECT_EQ(testsupport::RunProgram("tarn-setup", {"status"}).exitCode, 3) << "absent";
  // Only the manager's own placements are left (the registry's key names ignore case).
  const std::vector<std::string> keys = ProductKeys();
  for (const std::string& key : keys) {
    EXPECT_EQ(Upper(key).rfind("[HKEY_CURRENT_USER\\SOFTWARE\\VELTRA\\TARN 8 MIDI", 0), 0u) << key;
  }
  EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [](const std::string& key) {
    return Upper(key) == "[HKEY_CURRENT_USER\\SOFTWARE\\VELTRA\\TARN 8 MIDI\\TARN 8 MIDI]";
  }));
}

}  // namespace
