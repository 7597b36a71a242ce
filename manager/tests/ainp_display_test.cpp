// The input mixer for real: a 2-card machine, the manager on a desktop with a window manager and
// a taskbar tray, the mixer opened, dragged, clicked and closed with the mouse, and its meters
// read off the screen while the card plays tones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "manager/controls/audioctl32.h"
#include "manager/mixer/MeterFeed.h"
#include "manager/mixer/MixerValues.h"
#include "manager/tests/manager_on_display.h"
#include "testsupport/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr char kMixerTitle[] = "Tarn 8 Midi Analog Inputs";

// The meter strip's top in the client: the mixer group's bevel (2) and the strip's place (9).
constexpr int kMeterTop = 2 + 9;

using mgrtest::Rect;

class InputMixerOnDisplay : public mgrtest::MixerOnDisplay {
 protected:
  // The "Analog Inputs" box of the control window.
  void ClickInputsBox() const { ClickControlBox(4); }
  std::pair<int, int> Lamp(const std::string& window, int channel, int lamp) const {
    return MixerOnDisplay::Lamp(window, kMeterTop, channel, lamp);
  }
  static bool Dark(const std::string& rgb) { return Grey(rgb); }  // an unlit lamp is grey
};

TEST_F(InputMixerOnDisplay, TheMixerOpensFromItsBoxAndItsFadersMutesAndMetersWorkOnBothCards) {
  ClickInputsBox();
  const std::string mixer = WaitForWindow(kMixerTitle);
  ASSERT_FALSE(mixer.empty());

  // Dragging fader 1 up: linked, both words of pair 1-2 follow.
  const DWORD before = Get("in-gain", 1, 0);
  const Rect r = Geometry(mixer);
  // The knob's centre runs 100 pixels, from 117 below the pair panel's top at the lowest gain.
  const double relative = double(GainPosition(LeftWord(before)) - kGainMin) / (kGainMax - kGainMin);
  const int knobX = r.x + StripX(1) + 12 + 2, knobY = r.y + 2 + 194 + 117 - static_cast<int>(100 * relative);
  Xdo({"mousemove", std::to_string(knobX), std::to_string(knobY), "mousedown", "1"});
  Xdo({"mousemove", std::to_string(knobX), std::to_string(knobY + 20)});
  Xdo({"mousemove", std::to_string(knobX), std::to_string(knobY + 40), "mouseup", "1"});
  EXPECT_TRUE(testsupport::WaitFor([&] { return Get("in-gain", 1, 0) != before; }, 3s));
  const DWORD gain = Get("in-gain", 1, 0);
  EXPECT_EQ(LeftWord(gain), RightWord(gain));
  EXPECT_LT(LeftWord(gain), LeftWord(before));

  // Mute of channel 2.
  ClickAt(mixer, StripX(2) + 28 + 10, 2 + 194 + 134 + 8);
  EXPECT_TRUE(testsupport::WaitFor([&] { return Get("in-mute", 1, 0) == MakeStereo(0x0000, 0xFFFF); }, 3s));

  // A tone on channels 3-4 of card 1 and 11-12 of card 2, the window wide enough for both cards.
  Xdo({"windowsize", mixer, "667", std::to_string(r.h)});
  std::this_thread::sleep_for(300ms);
  const int lamp = LampOf(16422);
  ASSERT_GT(lamp, 2);
  for (const char* card : {"1", "2"}) {
    ASSERT_EQ(machine_.Tarnctl({"source", card, "3-4", "in", "tone", "1000", "-6"}).exitCode, 0);
  }
  for (int channel : {3, 4, 11, 12}) {
    const auto lit = Lamp(mixer, channel, lamp);
    const auto above = Lamp(mixer, channel, lamp + 2);
    EXPECT_TRUE(testsupport::WaitFor([&] { return !Dark(Pixel(lit.first, lit.second)); }, 2s)) << channel;
    EXPECT_TRUE(Dark(Pixel(above.first, above.second))) << channel << " lights no higher";
  }
  ASSERT_EQ(machine_.Tarnctl({"source", "2", "3-4", "in", "silence"}).exitCode, 0);
  const auto fallen = Lamp(mixer, 11, lamp - 1);
  EXPECT_TRUE(testsupport::WaitFor([&] { return Dark(Pixel(fallen.first, fallen.second)); }, 3s));
}

TEST_F(InputMixerOnDisplay, TheCloseBoxClearsTheControlWindowsBoxAndTheTrayBringsTheMixerBack) {
  ClickInputsBox();
  std::string mixer = WaitForWindow(kMixerTitle);
  ASSERT_FALSE(mixer.empty());
  ClickCloseBox(mixer);
  // Destroyed, not only hidden.
  EXPECT_TRUE(testsupport::WaitFor([&] { return Xdo({"search", "--name", std::string("^") + kMixerTitle + "$"}).empty(); }, 5s));
  // The box is clear again: a click opens the mixer anew.
  ClickInputsBox();
  mixer = WaitForWindow(kMixerTitle);
  ASSERT_FALSE(mixer.empty());

  // Closing the control window (Alt+F4 of the window manager) takes the mixer along; the tray
  // brings both back.
  // A key sent before the window manager has given the focus is lost, as it may be for a person.
  bool closed = false;
  for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
    const std::string control = WaitForWindow("Tarn 8 Midi");
    Xdo({"windowactivate", "--sync", control});
    Press(control, {"alt+F4"});
    closed = testsupport::WaitFor([&] { return !Shown(kMixerTitle) && !ControlWindowShown(); }, 3s);
  }
  EXPECT_TRUE(closed);
  OpenControlWindow();
  EXPECT_FALSE(WaitForWindow(kMixerTitle).empty());
}

}  // namespace
