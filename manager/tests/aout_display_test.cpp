// The output mixer for real: a 2-card machine, the manager on a virtual display with a tray and a
// window manager; the mixer opened with a click, levels and routes changed with tarnctl seen on
// the screen, a route chosen with the mouse, and the monitored input on the meters and in the
// buttons' colours while it records and at punch-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

#include "manager/tests/manager_on_display.h"
#include "testsupport/wait.h"

using namespace std::chrono_literals;

namespace {

constexpr char kMixerTitle[] = "Tarn 8 Midi Analog Outputs";
// Client places from the design: the ground's bevel (2), the top spacer (7) and the monitoring
// header (20) above the scroll box; in it the route panels at 1, the meters at 87 and the
// faders at 272, each 17 lower with the punch-in row.
constexpr int kScrollTop = 2 + 7 + 20;
constexpr int kMeterTop = kScrollTop + 87;
constexpr int kFaderTop = kScrollTop + 272;
constexpr int kPunchRow = 17;

struct Colour {
  int r = 0, g = 0, b = 0;
};

class OutputMixerOnDisplay : public mgrtest::MixerOnDisplay {
 protected:
  void OpenMixer() {
    ClickControlBox(23);
    mixer_ = WaitForWindow(kMixerTitle);
    ASSERT_FALSE(mixer_.empty());
  }

  // The pixels of a screen area, row by row.
  std::vector<Colour> Area(int x, int y, int w, int h) const {
    std::istringstream out(testsupport::Output(
        "/usr/bin/import", {"-window", "root", "-crop", std::to_string(w) + "x" + std::to_string(h) + "+" +
                                                          std::to_string(x) + "+" + std::to_string(y),
                            "-depth", "8", "txt:-"},
        Env()));
    std::vector<Colour> pixels(static_cast<size_t>(w * h));
    for (std::string line; std::getline(out, line);) {
      int px = 0, py = 0;
      Colour c;
      if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &px, &py, &c.r, &c.g, &c.b) == 5 && px < w && py < h) {
        pixels[static_cast<size_t>(py * w + px)] = c;
      }
    }
    return pixels;
  }

  // The top of a fader's knob in its pair panel: the first black pixel (the knob's border) in a
  // column through the knob beside the track; -1 when none.
  int KnobTop(int channel) const {
    const mgrtest::Rect r = Geometry(mixer_);
    const int x = r.x + StripX(channel) + ((channel - 1) % 2 ? 36 : 12) + 2 + 6;
    const auto column = Area(x, r.y + kFaderTop, 1, 179);
    for (size_t y = 0; y < column.size(); ++y) {
      if (column[y].r < 64 && column[y].g < 64 && column[y].b < 64) return static_cast<int>(y);
    }
    return -1;
  }
  static int KnobTopOf(int position) { return 105 - static_cast<int>(std::lround(100.0 * (position - 4) / 123)); }

  // A route button of output pair 0..3 of card 1: row 0..3 the inputs, 4 OnRec, 5 OnPunch.
  std::pair<int, int> RouteButton(int outputPair, int row) const {
    const int left[] = {6, 86, 166, 246};
    return {2 + 7 + left[outputPair] + 26, kScrollTop + 1 + (row < 4 ? 16 * row : row == 4 ? 67 : 83) + 8};
  }
  // Whether the button's text has a pixel of this colour.
  bool TextIn(int outputPair, int row, Colour colour) const {
    const mgrtest::Rect r = Geometry(mixer_);
    const auto [cx, cy] = RouteButton(outputPair, row);
    for (const Colour& c : Area(r.x + cx - 20, r.y + cy - 6, 40, 12)) {
      if (std::abs(c.r - colour.r) < 12 && std::abs(c.g - colour.g) < 12 && std::abs(c.b - colour.b) < 12) return true;
    }
    return false;
  }
  void ClickRoute(int outputPair, int row) const {
    const auto [x, y] = RouteButton(outputPair, row);
    ClickAt(mixer_, x, y);
  }
  bool Lit(int meterTop, int channel, int lamp) const {
    const auto [x, y] = Lamp(mixer_, meterTop, channel, lamp);
    return !Grey(Pixel(x, y));
  }
  // How often programs wrote the output level of pair 1-2 of card 1, as tarnctl status says.
  int LevelWrites() const {
    const std::string status = machine_.Tarnctl({"status"}).out;
    const auto line = status.find("  out 1-2");
    const auto at = status.find("written by programs: level ", line);
    return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + 27);
  }

  std::string mixer_;
};

const Colour kBlue{0, 0, 255}, kRed{255, 0, 0}, kPurple{128, 0, 128}, kDarkRed{168, 0, 0};

TEST_F(OutputMixerOnDisplay, TheMixerFollowsTheCardAndMonitorsAnInputOnRecordAndAtPunchIn) {
  ASSERT_EQ(machine_.Tarnctl({"source", "1", "1-2", "out", "silence"}).exitCode, 0);
  OpenMixer();

  // A level set elsewhere: both faders move to it, nothing is written back.
  const int writes = LevelWrites();
  ASSERT_EQ(machine_.Tarnctl({"set", "out-level", "1", "1-2", "80008000"}).exitCode, 0);
  const auto inPlace = [&](int fader) { return std::abs(KnobTop(fader) - KnobTopOf(64)) <= 2; };
  EXPECT_TRUE(testsupport::WaitFor([&] { return inPlace(1) && inPlace(2); }, 3s))
      << "knobs at " << KnobTop(1) << " and " << KnobTop(2) << ", expected " << KnobTopOf(64);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(LevelWrites(), writes) << "the manager wrote the level back";

  // A route set elsewhere moves the route buttons.
  ASSERT_EQ(machine_.Tarnctl({"set", "route", "1", "5-6", "00030000"}).exitCode, 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return TextIn(2, 3, kBlue); }, 2s));

  // "IN 3-4" on outputs 1-2 clicked: the route on the card, the tone of input 3-4 on the meters.
  ClickRoute(0, 1);
  EXPECT_TRUE(testsupport::WaitFor([&] { return Get("route", 1, 0) == 0x00010000; }, 3s));
  ASSERT_EQ(machine_.Tarnctl({"source", "1", "3-4", "in", "tone", "1000", "-6"}).exitCode, 0);
  const int lamp = LampOf(16422);
  for (int channel : {1, 2}) {
    EXPECT_TRUE(testsupport::WaitFor([&] { return Lit(kMeterTop, channel, lamp); }, 2s)) << channel;
  }
  EXPECT_TRUE(TextIn(0, 1, kBlue));

  // On record: waiting (red, the output's own silence on the meters) until the input records.
  ClickRoute(0, 4);
  EXPECT_TRUE(testsupport::WaitFor([&] { return Get("route", 1, 0) == 0x00010001; }, 3s));
  EXPECT_TRUE(testsupport::WaitFor([&] { return TextIn(0, 1, kRed) && !Lit(kMeterTop, 1, 2); }, 4s));
  ASSERT_EQ(machine_.Tarnctl({"record", "1", "3-4", "on"}).exitCode, 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return TextIn(0, 1, kDarkRed) && TextIn(0, 4, kDarkRed); }, 3s));
  EXPECT_TRUE(testsupport::WaitFor([&] { return Lit(kMeterTop, 1, lamp); }, 2s));
  ASSERT_EQ(machine_.Tarnctl({"record", "1", "3-4", "off"}).exitCode, 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return TextIn(0, 1, kRed) && !TextIn(0, 1, kDarkRed); }, 3s));
  EXPECT_TRUE(testsupport::WaitFor([&] { return !Lit(kMeterTop, 1, 2); }, 4s));

  // At punch-in: the row shown with its box, OnPunch chosen.
  ClickAt(mixer_, 8 + 10, 520 + 28 + 8);
  const int meterTop = kMeterTop + kPunchRow;
  ClickRoute(0, 5);
  EXPECT_TRUE(testsupport::WaitFor([&] { return Get("route", 1, 0) == 0x00010100; }, 3s));
  EXPECT_TRUE(testsupport::WaitFor([&] { return TextIn(0, 5, kPurple); }, 3s));
  ASSERT_EQ(machine_.Tarnctl({"punch", "1", "3-4", "on"}).exitCode, 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return TextIn(0, 5, kDarkRed); }, 3s));
  EXPECT_TRUE(testsupport::WaitFor([&] { return Lit(meterTop, 1, lamp); }, 2s));
  ASSERT_EQ(machine_.Tarnctl({"punch", "1", "3-4", "off"}).exitCode, 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return TextIn(0, 5, kPurple); }, 3s));
  EXPECT_TRUE(testsupport::WaitFor([&] { return !Lit(meterTop, 1, 2); }, 4s));

  // Closed with the window manager's Alt+F4: the control window's box clears and destroys it.
  bool gone = false;
  for (int attempt = 0; attempt < 3 && !gone; ++attempt) {
    Press(mixer_, {"alt+F4"});
    gone = testsupport::WaitFor(
        [&] { return Xdo({"search", "--name", std::string("^") + kMixerTitle + "$"}).empty(); }, 3s);
  }
  EXPECT_TRUE(gone);
}

}  // namespace
