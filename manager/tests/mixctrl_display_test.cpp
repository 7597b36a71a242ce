// The control window on a real desktop, where the window manager decides: a drag of its border
// and the topmost band while the person switches to another program and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>

#include "manager/tests/manager_on_display.h"
#include "testsupport/wait.h"

namespace {

using namespace std::chrono_literals;
using mgrtest::Rect;

using mgrtest::kInputs;

class ControlWindowOnDisplay : public mgrtest::MixerOnDisplay {
 protected:
  std::string Control() const { return WaitForWindow("Tarn 8 Midi"); }
  void Front(const std::string& window) const {
    Xdo({"windowactivate", "--sync", window});
    std::this_thread::sleep_for(300ms);
  }
  std::string Prop(const std::string& window, const char* name) const {
    std::vector<std::string> args = {"-id", window, name};
    if (window.empty()) args = {"-root", name};
    return testsupport::Output("/usr/bin/xprop", args, Env());
  }
  bool Above(const std::string& window) const {
    return Prop(window, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
  }
  // The windows from bottom to top, as the window manager stacks them.
  std::vector<unsigned long> Stacking() const {
    const std::string out = Prop("", "_NET_CLIENT_LIST_STACKING");
    std::vector<unsigned long> ids;
    for (auto at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2)) {
      ids.push_back(std::stoul(out.substr(at), nullptr, 16));
    }
    return ids;
  }
  // Whether window a is stacked above window b.
  bool StackedAbove(const std::string& a, const std::string& b) const {
    const auto ids = Stacking();
    const auto pa = std::find(ids.begin(), ids.end(), std::stoul(a));
    const auto pb = std::find(ids.begin(), ids.end(), std::stoul(b));
    return pa != ids.end() && pb != ids.end() && pa > pb;
  }
};

// The frame's bottom right corner dragged outwards: the window keeps its size.
TEST_F(ControlWindowOnDisplay, ADragOfTheBorderChangesNothing) {
  const std::string control = Control();
  Front(control);
  const Rect before = Geometry(control);
  const Rect frame = FrameExtents(control);
  const int x = before.x + before.w + std::max(frame.w / 2, 1), y = before.y + before.h + std::max(frame.h / 2, 1);
  Xdo({"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"});
  Xdo({"mousemove", std::to_string(x + 40), std::to_string(y + 30)});
  Xdo({"mousemove", std::to_string(x + 80), std::to_string(y + 60), "mouseup", "1"});
  std::this_thread::sleep_for(500ms);
  const Rect after = Geometry(control);
  EXPECT_EQ(after.w, before.w);
  EXPECT_EQ(after.h, before.h);
}

// Stay-on-top ticked with the input mixer open; another program is activated and then the
// control window again: the manager's windows stay in the topmost band, above the other program.
TEST_F(ControlWindowOnDisplay, SwitchingProgramsKeepsTheWindowsInTheTopmostBand) {
  if (!std::filesystem::exists("/usr/bin/xmessage")) GTEST_SKIP() << "xmessage is needed";
  ClickControlBox(4);
  ASSERT_FALSE(WaitForWindow(kInputs).empty());
  Front(Control());
  ClickAt(Control(), 30, 70 + 6 + 8);  // "Immer im Vordergrund"
  std::string control, mixer;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    control = Control();
    mixer = WaitForWindow(kInputs);
    return Above(control) && Above(mixer);
  }, 3s)) << Prop(control, "_NET_WM_STATE") << Prop(mixer, "_NET_WM_STATE");

  testsupport::Process other("/usr/bin/xmessage", {"-name", "other", "-geometry", "300x200+0+0", "another program"},
                             Env());
  const std::string otherWindow = WaitForWindow("other");
  ASSERT_FALSE(otherWindow.empty());
  for (const std::string& active : {otherWindow, control}) {
    Front(active);
    EXPECT_TRUE(Above(control)) << active;
    EXPECT_TRUE(Above(mixer)) << active;
    EXPECT_TRUE(StackedAbove(control, otherWindow)) << active;
    EXPECT_TRUE(StackedAbove(mixer, otherWindow)) << active;
  }
}

}  // namespace
