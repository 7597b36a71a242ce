// The manager's windows where a window manager frames them (the test desktop's IceWM): places
// and sizes kept over restarts, first places that hide no other window, the topmost band
// switched in place, the widest mixers, and a mixer with every area hidden.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "manager/tests/manager_on_display.h"
#include "testsupport/wait.h"

namespace {

using namespace std::chrono_literals;
using mgrtest::Rect;

constexpr char kControl[] = "Tarn 8 Midi";
using mgrtest::kInputs;
using mgrtest::kOutputs;
using mgrtest::kSettings;
// The boxes of the control window: their tops in its check panel; the stay-on-top box below it.
constexpr int kInputsBox = 4;
constexpr int kOutputsBox = 23;
constexpr int kSettingsBox = 48;
constexpr int kStayOnTopY = 70 + 6 + 8;
// What the check panel's entry is reached by in a mixer's system menu: from the bottom, past
// " Info..." and " Tips anzeigen".
const std::vector<std::string> kCheckPanelEntry = {"Up", "Up", "Up", "Return"};

class WindowsOnDisplay : public mgrtest::ManagerOnDisplay {
 protected:
  void StartManager() {
    manager_.emplace(testsupport::ProgramPath("tarnmgr"), std::vector<std::string>{}, Env());
    ASSERT_TRUE(OpenControlWindowFromTray());
  }

  // Ends the session with the windows open: the manager closes them, keeping every window's
  // placement and which of them were open.
  void EndManager() {
    manager_->Signal(SIGTERM);
    EXPECT_EQ(manager_->Wait(10s), 0);
    manager_.reset();
  }

  bool Shown(const std::string& title) const {
    return !Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}).empty();
  }

  // Clicks a box of the control window, brought to the front first.
  void ClickControlBox(int top, int x = 30) const {
    const std::string control = WaitForWindow(kControl);
    Xdo({"windowactivate", "--sync", control});
    ClickAt(control, x, top + 10);
  }

  std::string OpenMixer(int box, const char* title) const {
    ClickControlBox(box);
    return WaitForWindow(title);
  }

  // A window's client area once it has stayed where it is for a few looks: a window manager
  // places a window after it is mapped.
  Rect Settled(const std::string& window) const {
    Rect last = Geometry(window);
    int same = 0;
    testsupport::WaitFor([&] {
      const Rect now = Geometry(window);
      same = now == last ? same + 1 : 0;
      last = now;
      return same >= 3;
    }, 5s);
    return last;
  }

  // The window's outer bounds: its client area with the frame the window manager drew.
  Rect Outer(const std::string& window) const {
    const Rect client = Settled(window);
    const Rect frame = FrameExtents(window);  // left, top in x, y; right, bottom in w, h
    return {client.x - frame.x, client.y - frame.y, client.w + frame.x + frame.w, client.h + frame.y + frame.h};
  }

  bool Mapped(const std::string& window) const {
    return testsupport::Output("/usr/bin/xwininfo", {"-id", window}, Env()).find("IsViewable") != std::string::npos;
  }

  bool Above(const std::string& window) const {
    return testsupport::Output("/usr/bin/xprop", {"-id", window, "_NET_WM_STATE"}, Env()).find("_NET_WM_STATE_ABOVE") !=
           std::string::npos;
  }

  std::string ActiveWindow() const {
    std::istringstream out(Xdo({"getactivewindow"}));
    std::string id;
    out >> id;
    return id;
  }

  // Where the settings dialog opens; it is closed again with its box.
  Rect SettingsPlace() const {
    ClickControlBox(kSettingsBox, 28);
    const std::string settings = WaitForWindow(kSettings);
    EXPECT_FALSE(settings.empty());
    const Rect place = Outer(settings);
    ClickControlBox(kSettingsBox, 28);
    EXPECT_TRUE(testsupport::WaitFor([&] { return !Shown(kSettings); }, 5s));
    return place;
  }

  std::optional<testsupport::Process> manager_;
};

// A placement saved and loaded gives the window its outer bounds again, with the frame the window
// manager draws: no window grows or moves over three restarts, and every settings dialog, the
// first of a run too, opens at one place.
TEST_F(WindowsOnDisplay, EveryWindowKeepsItsPlaceAndSizeOverThreeRestarts) {
  StartManager();
  ASSERT_FALSE(OpenMixer(kInputsBox, kInputs).empty());
  ASSERT_FALSE(OpenMixer(kOutputsBox, kOutputs).empty());
  const Rect settings = SettingsPlace();
  EXPECT_EQ(SettingsPlace(), settings) << "the second dialog of the run";
  std::vector<std::pair<const char*, Rect>> places;
  for (const char* title : {kControl, kInputs, kOutputs}) places.emplace_back(title, Outer(WaitForWindow(title)));

  for (int restart = 1; restart <= 3; ++restart) {
    SCOPED_TRACE(restart);
    EndManager();
    StartManager();
    for (const auto& [title, place] : places) {
      const std::string window = WaitForWindow(title);
      ASSERT_FALSE(window.empty()) << title;
      EXPECT_EQ(Outer(window), place) << title;
    }
    EXPECT_EQ(SettingsPlace(), settings);
  }
  EndManager();
}

// On first use each window opens where it hides none of the others, wholly on the screen.
TEST_F(WindowsOnDisplay, NewWindowsHideNoneOfTheOthersAndStayOnTheScreen) {
  StartManager();
  ASSERT_FALSE(OpenMixer(kInputsBox, kInputs).empty());
  ASSERT_FALSE(OpenMixer(kOutputsBox, kOutputs).empty());
  std::vector<std::pair<const char*, Rect>> shown;
  for (const char* title : {kControl, kInputs, kOutputs}) shown.emplace_back(title, Outer(WaitForWindow(title)));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Rect& r = shown[i].second;
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 1024 && r.y + r.h <= 768) << shown[i].first << " at " << r;
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const Rect& o = shown[j].second;
      const bool overlap = r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h;
      EXPECT_FALSE(overlap) << shown[i].first << " at " << r << " hides " << shown[j].first << " at " << o;
    }
  }
  EndManager();
}

// " Immer im Vordergrund" ticked and cleared ten times: every window stays the same window, at
// its place and size, in the band asked for, and the control window keeps the focus.
TEST_F(WindowsOnDisplay, TheTopmostBandSwitchedTenTimesMovesAndActivatesNothing) {
  StartManager();
  ASSERT_FALSE(OpenMixer(kInputsBox, kInputs).empty());
  ASSERT_FALSE(OpenMixer(kOutputsBox, kOutputs).empty());
  std::vector<std::pair<std::string, Rect>> windows;
  for (const char* title : {kControl, kInputs, kOutputs}) {
    const std::string window = WaitForWindow(title);
    windows.emplace_back(window, Settled(window));
  }
  const std::string control = windows.front().first;
  Xdo({"windowactivate", "--sync", control});
  for (int toggle = 1; toggle <= 10; ++toggle) {
    SCOPED_TRACE(toggle);
    const bool on = toggle % 2 == 1;
    ClickAt(control, 30, kStayOnTopY);
    EXPECT_TRUE(testsupport::WaitFor([&] {
      for (const auto& [window, place] : windows) {
        if (Above(window) != on) return false;
      }
      return true;
    }, 3s));
    for (const char* title : {kControl, kInputs, kOutputs}) {
      const std::string window = WaitForWindow(title);
      const auto kept = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.first == window; });
      ASSERT_NE(kept, windows.end()) << title << " is a new window";
      EXPECT_EQ(Settled(window), kept->second) << title;
    }
    EXPECT_EQ(ActiveWindow(), control);
  }
  EndManager();
}

// Dragged as wide as it goes, each mixer shows both cards' strips whole: 2 x 320 + 19 client
// pixels inside the frame the window manager really draws.
TEST_F(WindowsOnDisplay, TheWidestMixersShowEveryCard) {
  StartManager();
  for (const auto& [box, title] : {std::pair{kInputsBox, kInputs}, std::pair{kOutputsBox, kOutputs}}) {
    const std::string mixer = OpenMixer(box, title);
    ASSERT_FALSE(mixer.empty()) << title;
    Xdo({"windowactivate", "--sync", mixer});
    const Rect r = Settled(mixer);
    const Rect frame = FrameExtents(mixer);
    // The frame's bottom right corner, pulled far to the right.
    const int x = r.x + r.w + std::max(frame.w / 2, 1), y = r.y + r.h + std::max(frame.h / 2, 1);
    Xdo({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
    Xdo({"mousemove", std::to_string(x + 200), std::to_string(y)});
    Xdo({"mousemove", std::to_string(x + 400), std::to_string(y), "mouseup", "1"});
    EXPECT_TRUE(testsupport::WaitFor([&] { return Geometry(mixer).w == 2 * 320 + 19; }, 3s))
        << title << ": " << Geometry(mixer);
  }
  EndManager();
}

// The meters, the faders and the check panel hidden from the input mixer's system menu: the
// window keeps its frame, title and menu with no client area, also after a restart, and the
// menu brings the panel back, with it the areas.
TEST_F(WindowsOnDisplay, AMixerWithEveryAreaHiddenKeepsItsFrameAndMenu) {
  StartManager();
  std::string mixer = OpenMixer(kInputsBox, kInputs);
  ASSERT_FALSE(mixer.empty());
  const int full = Settled(mixer).h;
  ASSERT_TRUE(ChooseFromSystemMenu(mixer, {"l"}, [&] { return Geometry(mixer).h < full; }));  // "&Level Meter"
  ASSERT_TRUE(ChooseFromSystemMenu(mixer, {"f"}, [&] { return Geometry(mixer).h == 50; }));   // "&Fader"
  ASSERT_TRUE(ChooseFromSystemMenu(mixer, kCheckPanelEntry, [&] { return Geometry(mixer).h <= 1; }));
  EXPECT_TRUE(Mapped(mixer));
  EXPECT_GT(FrameTop(mixer), 0);

  EndManager();
  StartManager();
  mixer = WaitForWindow(kInputs);
  ASSERT_FALSE(mixer.empty()) << "the mixer came back without its window";
  EXPECT_GT(FrameTop(mixer), 0);
  ASSERT_TRUE(ChooseFromSystemMenu(mixer, kCheckPanelEntry, [&] { return Geometry(mixer).h == 50; }));
  ASSERT_TRUE(ChooseFromSystemMenu(mixer, {"l"}, [&] { return Geometry(mixer).h > 50; }));
  ASSERT_TRUE(ChooseFromSystemMenu(mixer, {"f"}, [&] { return Geometry(mixer).h == full; }));
  EndManager();
}

}  // namespace
