#include "testsupport/desktop.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "testsupport/wait.h"

using namespace std::chrono_literals;

namespace testsupport {

namespace {

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
  bool viewable = false;
};

// Where a window is on the screen. xwininfo, since xdotool counts a child window's offset twice.
Geometry WindowGeometry(const Desktop& desktop, const std::string& window) {
  std::istringstream out(Output("/usr/bin/xwininfo", {"-id", window}, desktop.Env()));
  Geometry g;
  for (std::string line; std::getline(out, line);) {
    std::sscanf(line.c_str(), " Absolute upper-left X: %d", &g.x);
    std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &g.y);
    std::sscanf(line.c_str(), " Width: %d", &g.w);
    std::sscanf(line.c_str(), " Height: %d", &g.h);
    if (line.find("Map State: IsViewable") != std::string::npos) g.viewable = true;
  }
  return g;
}

}  // namespace

// The demo's screen size too: the output mixer with its punch-in row and a frame is taller than
// 600 pixels.
Desktop::Desktop() : display_("1024x768") {
  if (!display_.Ready() || !std::filesystem::exists("/usr/bin/icewm")) return;
  std::vector<std::string> env = Env();
  env.push_back(std::string("ICEWM_PRIVCFG=") + TARN_ICEWM_CONFIG);
  // A window manager that came too early for the display gives up at once: start it again.
  for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
    windowManager_.reset();
    windowManager_.emplace("/usr/bin/icewm", std::vector<std::string>{}, env);
    ready_ = WaitFor([&] { return !windowManager_->Running() || !Xdo({"search", "--name", "^SystemTray$"}).empty(); },
                     30s) &&
             windowManager_->Running();
  }
}

std::vector<std::string> Desktop::Env() const {
  return {"DISPLAY=" + display_.Name(), "QT_QPA_PLATFORM=xcb"};
}

std::string Desktop::Xdo(const std::vector<std::string>& args) const {
  std::string out = Output("/usr/bin/xdotool", args, Env());
  // A search gives up when a window goes while it walks the tree (the manager makes and drops a
  // short-lived window before each form shows) and then finds nothing: it looks again.
  for (int again = 0; again < 3 && out.empty() && !args.empty() && args[0] == "search"; ++again) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    out = Output("/usr/bin/xdotool", args, Env());
  }
  return out;
}

std::optional<std::pair<int, int>> Desktop::TrayIconCentre() const {
  // The notification area is as wide as its icons, each as wide as the area is high; without
  // icons it is taken off the taskbar.
  std::istringstream ids(Xdo({"search", "--name", "^SystemTray$"}));
  std::string tray;
  if (!(ids >> tray)) return std::nullopt;
  const Geometry g = WindowGeometry(*this, tray);
  if (!g.viewable || g.w < 16 || g.h < 16) return std::nullopt;
  return std::make_pair(g.x + g.h / 2, g.y + g.h / 2);
}

}  // namespace testsupport
