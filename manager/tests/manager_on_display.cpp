#include "manager/tests/manager_on_display.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testsupport/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace mgrtest {

void ManagerOnDisplay::SetUp() {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/trayer"}) {
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is needed";
  }
  display_.emplace();
  ASSERT_TRUE(display_->Ready());
  tray_.emplace("/usr/bin/trayer", std::vector<std::string>{"--edge", "bottom", "--align", "right",
                                                            "--widthtype", "request", "--height", "24"},
                Env());
  ASSERT_TRUE(testsupport::WaitFor([&] { return !Xdo({"search", "--name", "^panel$"}).empty(); }, 10s));
}

std::vector<std::string> ManagerOnDisplay::Env() const {
  return {"DISPLAY=" + display_->Name(), "QT_QPA_PLATFORM=xcb"};
}

std::string ManagerOnDisplay::Xdo(const std::vector<std::string>& args) const {
  return testsupport::Output("/usr/bin/xdotool", args, Env());
}

std::optional<std::pair<int, int>> ManagerOnDisplay::TrayIconCentre() const {
  std::istringstream out(Xdo({"search", "--name", "^panel$", "getwindowgeometry", "--shell"}));
  int x = 0, y = 0, w = 0, h = 0;
  for (std::string line; std::getline(out, line);) {
    std::sscanf(line.c_str(), "X=%d", &x);
    std::sscanf(line.c_str(), "Y=%d", &y);
    std::sscanf(line.c_str(), "WIDTH=%d", &w);
    std::sscanf(line.c_str(), "HEIGHT=%d", &h);
  }
  if (w < 16) return std::nullopt;
  return std::make_pair(x + w / 2, y + h / 2);
}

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

void ManagerOnDisplay::Click(std::pair<int, int> at, const std::string& button, int count) const {
  Xdo({"mousemove", std::to_string(at.first), std::to_string(at.second), "click", "--repeat",
       std::to_string(count), "--delay", "80", button});
}

void ManagerOnDisplay::StartWindowManager() {
  if (!fs::exists("/usr/bin/icewm")) GTEST_SKIP() << "icewm is needed";
  const fs::path config = machine_.root().path() / "icewm";
  fs::create_directories(config);
  std::ofstream(config / "preferences") << "ShowTaskBar=0\nTaskBarEnableSystemTray=0\n";
  std::vector<std::string> env = Env();
  env.push_back("ICEWM_PRIVCFG=" + config.string());
  wm_.emplace("/usr/bin/icewm", std::vector<std::string>{}, env);
}

void ManagerOnDisplay::OpenControlWindow() {
  const auto icon = WaitForTrayIcon();
  bool shown = false;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    Click(icon, "1", 2);
    shown = testsupport::WaitFor([&] { return ControlWindowShown(); }, 4s);
  }
  ASSERT_TRUE(shown);
}

ManagerOnDisplay::Rect ManagerOnDisplay::Geometry(const std::string& id) const {
  std::istringstream out(Xdo({"getwindowgeometry", "--shell", id}));
  Rect r;
  for (std::string line; std::getline(out, line);) {
    std::sscanf(line.c_str(), "X=%d", &r.x);
    std::sscanf(line.c_str(), "Y=%d", &r.y);
    std::sscanf(line.c_str(), "WIDTH=%d", &r.w);
    std::sscanf(line.c_str(), "HEIGHT=%d", &r.h);
  }
  return r;
}

void ManagerOnDisplay::ClickAt(const std::string& window, int x, int y) const {
  const Rect r = Geometry(window);
  Click({r.x + x, r.y + y}, "1");
}

}  // namespace mgrtest
