#include "manager/tests/manager_on_display.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "testsupport/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace mgrtest {

void ManagerOnDisplay::SetUp() {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/icewm"}) {
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is needed";
  }
  desktop_.emplace();
  ASSERT_TRUE(desktop_->Ready());
}

std::vector<std::string> ManagerOnDisplay::Env() const { return desktop_->Env(); }

std::string ManagerOnDisplay::Xdo(const std::vector<std::string>& args) const { return desktop_->Xdo(args); }

std::pair<int, int> ManagerOnDisplay::WaitForTrayIcon() const {
  std::optional<std::pair<int, int>> at;
  EXPECT_TRUE(testsupport::WaitFor([&] { return (at = TrayIconCentre()).has_value(); }, 20s));
  return at.value_or(std::make_pair(0, 0));
}

std::string ManagerOnDisplay::WaitForWindow(const std::string& title) const {
  std::string id;
  testsupport::WaitFor([&] {
    std::istringstream ids(Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}));
    return static_cast<bool>(ids >> id);
  }, 20s);
  return id;
}

bool ManagerOnDisplay::ControlWindowShown() const {
  return !Xdo({"search", "--onlyvisible", "--name", "^Tarn 8 Midi$"}).empty();
}

Rect ManagerOnDisplay::Geometry(const std::string& window) const {
  std::istringstream out(Xdo({"getwindowgeometry", "--shell", window}));
  Rect r;
  for (std::string line; std::getline(out, line);) {
    std::sscanf(line.c_str(), "X=%d", &r.x);
    std::sscanf(line.c_str(), "Y=%d", &r.y);
    std::sscanf(line.c_str(), "WIDTH=%d", &r.w);
    std::sscanf(line.c_str(), "HEIGHT=%d", &r.h);
  }
  return r;
}

Rect ManagerOnDisplay::FrameExtents(const std::string& window) const {
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const std::string out = testsupport::Output("/usr/bin/xprop", {"-id", window, "_NET_FRAME_EXTENTS"}, Env());
  Rect r;
  const auto equals = out.find('=');
  if (equals != std::string::npos) std::sscanf(out.c_str() + equals + 1, "%d, %d, %d, %d", &r.x, &r.w, &r.y, &r.h);
  return r;
}

std::string ManagerOnDisplay::PopupMenu(const testsupport::Process& program) const {
  std::istringstream ids(Xdo({"search", "--onlyvisible", "--pid", std::to_string(program.Pid())}));
  for (std::string id; ids >> id;) {
    const Rect r = Geometry(id);
    if (r.h > 30 && Xdo({"getwindowname", id}).find("Tarn 8 Midi") == std::string::npos) return id;
  }
  return {};
}

bool ManagerOnDisplay::OpenControlWindowFromTray() const {
  const auto icon = WaitForTrayIcon();
  for (int attempt = 0; attempt < 3; ++attempt) {
    Click(icon, "1", 2);
    if (testsupport::WaitFor([&] { return ControlWindowShown(); }, 4s)) return true;
  }
  return false;
}

bool ManagerOnDisplay::ChooseFromSystemMenu(const std::string& window, const std::vector<std::string>& keys,
                                            const std::function<bool()>& done) const {
  for (int attempt = 0; attempt < 3; ++attempt) {
    Press(window, {"alt+space"});
    std::this_thread::sleep_for(400ms);
    std::vector<std::string> args = {"key", "--delay", "80"};
    args.insert(args.end(), keys.begin(), keys.end());
    Xdo(args);
    if (testsupport::WaitFor(done, 3s)) return true;
    Xdo({"key", "Escape"});
  }
  return false;
}

void ManagerOnDisplay::Press(const std::string& window, const std::vector<std::string>& keys) const {
  Xdo({"windowfocus", "--sync", window});
  std::vector<std::string> args = {"key", "--delay", "80"};
  args.insert(args.end(), keys.begin(), keys.end());
  Xdo(args);
}

void ManagerOnDisplay::Click(std::pair<int, int> at, const std::string& button, int count) const {
  Xdo({"mousemove", std::to_string(at.first), std::to_string(at.second), "click", "--repeat",
       std::to_string(count), "--delay", "80", button});
}

}  // namespace mgrtest
