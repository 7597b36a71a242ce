/*
 * Runs the manager on a virtual desktop and works it through mouse clicks and screen pixels. The
 * base class brings up the desktop; the mixer class then starts the program and opens its control
 * window. Positions on screen come from the window's geometry plus the layout of offscreen copies,
 * among them a reference meter.
 */
#include "manager/tests/manager_on_display.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "manager/mixer/MeterFeed.h"
#include "testsupport/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace mgrtest {

void ManagerOnDisplay::SetUp() {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/icewm"}) {
    // The skip returns from here, so desktop_ stays empty.
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is needed";
  }
  desktop_.emplace();
  ASSERT_TRUE(desktop_->Ready());
}

std::pair<int, int> ManagerOnDisplay::WaitForTrayIcon() const {
  const std::optional<std::pair<int, int>> at = desktop_->WaitForTrayIcon();
  EXPECT_TRUE(at.has_value());
  return at.value_or(std::make_pair(0, 0));
}

void MixerOnDisplay::SetUp() {
  ManagerOnDisplay::SetUp();
  // A skip or failed assertion in the base only leaves the base's SetUp, so without this check the
  // code below would use an empty desktop_.
  if (IsSkipped() || HasFatalFailure()) return;
  if (!fs::exists("/usr/bin/import")) GTEST_SKIP() << "import is needed";
  manager_.emplace(testsupport::ProgramPath("tarnmgr"), std::vector<std::string>{}, Env());
  // Never shown; Lamp takes lamp positions from it and LampOf the lit lamp, so its settings must
  // match the mixers' meters.
  referenceMeter_ = std::make_unique<TLevelMeter>(nullptr);
  referenceMeter_->SetBounds(0, 0, 18, 163);
  referenceMeter_->SetLumiHeight(5);
  referenceMeter_->SetNumLumisRed(1);
  referenceMeter_->SetNumLumisOrange(12);
  referenceMeter_->SetTimerInterval(kMeterFallPeriod);
  OpenControlWindow();
}

void ManagerOnDisplay::ClickControl(const std::string& window, const TForm* design, const TControl* control) const {
  const TPoint at = control->ClientOrigin();
  const TPoint form = design->ClientOrigin();
  // The difference of the origins is the control's offset within its form, wherever the offscreen
  // copy stands.
  ClickAt(window, at.X - form.X + control->Width() / 2, at.Y - form.Y + control->Height() / 2);
}

long ManagerOnDisplay::ConfigField(int card, const std::string& name) const {
  std::istringstream out(machine_.Tarnctl({"config", "show", std::to_string(card)}).out);
  for (std::string key; out >> key;) {
    // The word after the name is its value; one that is no number gives 0.
    if (key == name) {
      long value = 0;
      out >> value;
      return value;
    }
  }
  return -12345;
}

void MixerOnDisplay::ClickControlBox(int top) const { ClickAt(WaitForWindow("Tarn 8 Midi"), 30, top + 10); }

void MixerOnDisplay::ClickCloseBox(const std::string& window) const {
  const Rect r = Geometry(window);
  Click({r.x + r.w - 8, r.y - 10}, "1");
}

std::string MixerOnDisplay::Pixel(int x, int y) const {
  std::string out = testsupport::Output("/usr/bin/import", {"-window", "root", "-crop",
                                                            "1x1+" + std::to_string(x) + "+" + std::to_string(y),
                                                            "-depth", "8", "txt:-"}, Env());
  // The search starts after the header line, and the text between the brackets is the colour.
  // Output without them gives "".
  const auto open = out.find("(", out.find('\n'));
  const auto close = out.find(")", open);
  return open == std::string::npos || close == std::string::npos ? "" : out.substr(open + 1, close - open - 1);
}

bool MixerOnDisplay::Grey(const std::string& rgb) {
  // Text without numbers leaves the zeros and counts as grey.
  int r = 0, g = 0, b = 0;
  std::sscanf(rgb.c_str(), "%d,%d,%d", &r, &g, &b);
  return r == g && g == b;
}

DWORD MixerOnDisplay::Get(const char* kind, int card, int pair) const {
  // Pair 1 is asked for as "3-4".
  const auto result = machine_.Tarnctl({"get", kind, std::to_string(card), std::to_string(2 * pair + 1) + "-" +
                                                                            std::to_string(2 * pair + 2)});
  return static_cast<DWORD>(std::strtoul(result.out.c_str(), nullptr, 16));
}

int MixerOnDisplay::StripX(int channel) {
  // Channels 11 and 12 share a strip: 15 + 320 + 80 = 415.
  const int card = (channel - 1) / 8, inCard = (channel - 1) % 8;
  return 2 + 7 + 6 + 320 * card + 80 * (inCard / 2);
}

std::pair<int, int> MixerOnDisplay::Lamp(const std::string& window, int meterTop, int channel, int lamp) const {
  const Rect r = Geometry(window);
  TLumi* lumi = referenceMeter_->Lumi(lamp);
  // Odd channels have their meter at 6, even ones at 28, and 9 is half its width: 430 and 452 for
  // channels 11 and 12.
  return {r.x + StripX(channel) + ((channel - 1) % 2 ? 28 : 6) + 9,
          r.y + meterTop + 6 + lumi->Top() + lumi->Height() / 2};
}

int MixerOnDisplay::LampOf(int peak) const {
  referenceMeter_->SetLevel(peak);
  const int lamp = referenceMeter_->LitTop();
  referenceMeter_->SetLevel(0);
  // Lets the meter fall back by calling its handler directly, so this peak does not linger into
  // the next call.
  for (int i = 0; i < 200; ++i) {
    TMessage tick{WM_METER_FALL, 0, 0, 0};
    referenceMeter_->WMMeterFall(tick);
  }
  return lamp;
}

}  // namespace mgrtest
