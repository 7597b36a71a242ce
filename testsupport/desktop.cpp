/*
 * Acts on a virtual X display by running command line tools against it and parsing their text. The
 * constructor brings up the display, then the window manager, and sets ready_ once the
 * notification area can be found. Window ids come from FindWindow and go to Geometry, Press and
 * the rest; searches, mouse and keys pass through Xdo, and Env points the tools at this display.
 * Waiting is polling with WaitFor, and a failed wait shows as false, an empty id or nullopt.
 */
#include "testsupport/desktop.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "testsupport/answer_box.h"
#include "testsupport/wait.h"

using namespace std::chrono_literals;

namespace testsupport {

namespace {

struct Placement {
  Rect rect;
  bool viewable = false;
};

// Where a window is on the screen. xwininfo, since xdotool counts a child window's offset twice.
Placement WindowPlacement(const Desktop& desktop, const std::string& window) {
  std::istringstream out(Output("/usr/bin/xwininfo", {"-id", window}, desktop.Env()));
  Placement p;
  for (std::string line; std::getline(out, line);) {
    // Each line is tried against each pattern; sscanf leaves the field alone when the text
    // differs, so a window that is gone yields a zero Rect and viewable false.
    std::sscanf(line.c_str(), " Absolute upper-left X: %d", &p.rect.x);
    std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &p.rect.y);
    std::sscanf(line.c_str(), " Width: %d", &p.rect.w);
    std::sscanf(line.c_str(), " Height: %d", &p.rect.h);
    if (line.find("Map State: IsViewable") != std::string::npos) p.viewable = true;
  }
  return p;
}

std::vector<std::string> KeyArgs(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"key", "--delay", "80"};
  args.insert(args.end(), keys.begin(), keys.end());
  return args;
}

}  // namespace

// The demo's screen size too: the output mixer with its punch-in row and a frame is taller than
// 600 pixels.
Desktop::Desktop(Background background) : display_("1024x768") {
  // Without the display or IceWM ready_ stays false and no window manager is started.
  if (!display_.Ready() || !std::filesystem::exists("/usr/bin/icewm")) return;
  std::vector<std::string> env = Env();
  env.push_back(std::string("ICEWM_PRIVCFG=") + TARN_ICEWM_CONFIG);
  // A window manager that came too early for the display gives up at once: start it again.
  for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
    windowManager_.reset();
    windowManager_.emplace("/usr/bin/icewm", std::vector<std::string>{}, env);
    // The wait ends on either outcome, the manager's exit or the tray's appearance, so a dead
    // manager does not use up the 30 s; the second Running tells which it was.
    ready_ = WaitFor([&] { return !windowManager_->Running() || !Xdo({"search", "--name", "^SystemTray$"}).empty(); },
                     30s) &&
             windowManager_->Running();
  }
  if (ready_ && background == Background::Theme) {
    background_.emplace("/usr/bin/icewmbg", std::vector<std::string>{}, env);
  }
}

std::vector<std::string> Desktop::Env() const {
  return {"DISPLAY=" + display_.Name(), "QT_QPA_PLATFORM=xcb"};
}

std::string Desktop::Xdo(const std::vector<std::string>& args) const {
  std::string out = Output("/usr/bin/xdotool", args, Env());
  // A search gives up when a window goes while it walks the tree (a box that was answered, a
  // menu that closed) and then finds nothing: it looks again.
  for (int again = 0; again < 3 && out.empty() && !args.empty() && args[0] == "search"; ++again) {
    // Only a search is repeated: click and key print nothing when they work, and a second run
    // would act twice. A search that truly has no match costs three pauses of 30 ms more.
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
  const Placement p = WindowPlacement(*this, tray);
  if (!p.viewable || p.rect.w < 16 || p.rect.h < 16) return std::nullopt;
  // Half the height serves for both axes because the first icon is a square at the left edge: an
  // area of 48x24 at 900,740 gives 912,752.
  return std::make_pair(p.rect.x + p.rect.h / 2, p.rect.y + p.rect.h / 2);
}

std::optional<std::pair<int, int>> Desktop::WaitForTrayIcon(std::chrono::milliseconds timeout) const {
  std::optional<std::pair<int, int>> at;
  WaitFor([&] { return (at = TrayIconCentre()).has_value(); }, timeout);
  return at;
}

bool Desktop::OpenFromTray(const std::string& title) const {
  const auto icon = WaitForTrayIcon();
  if (!icon) return false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    Click(*icon, "1", 2);
    if (WaitFor([&] { return Shown(title); }, 4s)) return true;
  }
  return false;
}

std::string Desktop::FindWindow(const std::string& title) const {
  // The anchors keep "Mixer" from matching "Mixer 2". xdotool reads the name as a regular
  // expression, so pattern characters in a title keep their special meaning.
  std::istringstream ids(Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}));
  std::string id;
  ids >> id;
  return id;
}

std::string Desktop::WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) const {
  std::string id;
  WaitFor([&] { return !(id = FindWindow(title)).empty(); }, timeout);
  return id;
}

bool Desktop::WaitUntilGone(const std::string& title, std::chrono::milliseconds timeout) const {
  return WaitFor([&] { return !Shown(title); }, timeout);
}

std::string Desktop::PopupMenu(pid_t program, const std::string& formTitles) const {
  std::istringstream ids(Xdo({"search", "--onlyvisible", "--pid", std::to_string(program)}));
  for (std::string id; ids >> id;) {
    // The height leaves out the tray icon. An empty formTitles is found in every name and so would
    // rule out each window.
    if (Geometry(id).h > 30 && Xdo({"getwindowname", id}).find(formTitles) == std::string::npos) return id;
  }
  return {};
}

Rect Desktop::Geometry(const std::string& window) const {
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

Rect Desktop::FrameExtents(const std::string& window) const {
  // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
  const std::string out = Output("/usr/bin/xprop", {"-id", window, "_NET_FRAME_EXTENTS"}, Env());
  Rect r;
  const auto equals = out.find('=');
  // xprop lists left, right, top, bottom, hence the order x, w, y, h: "4, 4, 23, 4" gives a top of
  // 23 in y. Without the property there is no '=' and the Rect stays zero.
  if (equals != std::string::npos) std::sscanf(out.c_str() + equals + 1, "%d, %d, %d, %d", &r.x, &r.w, &r.y, &r.h);
  return r;
}

void Desktop::Click(std::pair<int, int> at, const std::string& button, int count) const {
  Xdo({"mousemove", std::to_string(at.first), std::to_string(at.second), "click", "--repeat", std::to_string(count),
       "--delay", "80", button});
}

void Desktop::ClickAt(const std::string& window, int x, int y) const {
  const Rect r = Geometry(window);
  // With the client area at 100,80 the point 10,5 is clicked at 110,85.
  Click({r.x + x, r.y + y}, "1");
}

void Desktop::Keys(const std::vector<std::string>& keys) const { Xdo(KeyArgs(keys)); }

void Desktop::Press(const std::string& window, const std::vector<std::string>& keys) const {
  // --sync returns once the window has the focus; keys sent sooner would go to the window focused
  // before.
  Xdo({"windowfocus", "--sync", window});
  Keys(keys);
}

bool Desktop::ChooseFromSystemMenu(const std::string& window, const std::vector<std::string>& keys,
                                   const std::function<bool()>& done) const {
  for (int attempt = 0; attempt < 3; ++attempt) {
    Press(window, {"alt+space"});
    std::this_thread::sleep_for(400ms);
    Keys(keys);
    if (WaitFor(done, 3s)) return true;
    // Closes a menu that may still be open, so that the next Alt+Space starts afresh.
    Keys({"Escape"});
  }
  return false;
}

bool Desktop::Answer(const std::string& title, const std::string& key) const {
  const std::string box = WaitForWindow(title);
  return !box.empty() && AnswerBox(Name(), box, key);
}

bool Desktop::Screenshot(const std::string& path) const {
  Output("/usr/bin/import", {"-window", "root", path}, Env());
  return std::filesystem::exists(path);
}

bool Desktop::WindowScreenshot(const std::string& window, const std::string& path) const {
  Output("/usr/bin/import", {"-window", window, "-frame", path}, Env());
  return std::filesystem::exists(path);
}

}  // namespace testsupport
