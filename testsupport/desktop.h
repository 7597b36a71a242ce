// A private desktop for end-to-end tests and the demo: a virtual display with the IceWM window
// manager, its win95 theme and its taskbar's notification area, driven with the mouse and keys as
// a person would. Windows are found by their exact title and named by their X window id.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/processes.h"

namespace testsupport {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.w << "x" << r.h << "+" << r.x << "+" << r.y;
  }
};

class Desktop {
 public:
  // The theme's desktop colour is drawn only where a person looks at the whole screen (the demo);
  // tests read the pixels of windows.
  enum class Background { Bare, Theme };
  explicit Desktop(Background background = Background::Bare);
  // True once the taskbar's notification area is there.
  bool Ready() const { return ready_; }
  const std::string& Name() const { return display_.Name(); }
  // The environment of a program on this desktop.
  std::vector<std::string> Env() const;
  // xdotool on this desktop; a search is made again when it finds nothing (see desktop.cpp).
  std::string Xdo(const std::vector<std::string>& args) const;

  // The tray: the centre of the first icon in the taskbar's notification area, if there is one.
  std::optional<std::pair<int, int>> TrayIconCentre() const;
  std::optional<std::pair<int, int>> WaitForTrayIcon(
      std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // Double-clicks the tray icon until a window of this title shows; an icon that has just been
  // docked may miss the first clicks, as it may for a person.
  bool OpenFromTray(const std::string& title) const;

  // Windows, by title: the first shown one's id, or "".
  std::string FindWindow(const std::string& title) const;
  bool Shown(const std::string& title) const { return !FindWindow(title).empty(); }
  std::string WaitForWindow(const std::string& title,
                            std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  bool WaitUntilGone(const std::string& title, std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
  // The popup menu a program shows: its shown window that is neither its tray icon nor one whose
  // title holds formTitles; "" while there is none.
  std::string PopupMenu(pid_t program, const std::string& formTitles) const;
  // A window's client area on the screen.
  Rect Geometry(const std::string& window) const;
  // The window manager's frame around a window: left, top in x, y; right, bottom in w, h.
  Rect FrameExtents(const std::string& window) const;

  // The mouse.
  void Click(std::pair<int, int> at, const std::string& button, int count = 1) const;
  // A left click at a point of a window's client area.
  void ClickAt(const std::string& window, int x, int y) const;
  // The keyboard: keys to the focused window, or to a window once it has the focus.
  void Keys(const std::vector<std::string>& keys) const;
  void Press(const std::string& window, const std::vector<std::string>& keys) const;
  // Opens a window's system menu with Alt+Space and presses the keys of an entry until done holds;
  // a key sent before the window manager has handed over the focus is lost, as for a person.
  bool ChooseFromSystemMenu(const std::string& window, const std::vector<std::string>& keys,
                            const std::function<bool()>& done) const;
  // Waits for the box of this title and answers it with a key, again while it stays; false if
  // it never showed or never went.
  bool Answer(const std::string& title, const std::string& key) const;

  // Pictures: the whole screen, or a window with its frame.
  bool Screenshot(const std::string& path) const;
  bool WindowScreenshot(const std::string& window, const std::string& path) const;

 private:
  VirtualDisplay display_;
  std::optional<Process> windowManager_;
  std::optional<Process> background_;
  bool ready_ = false;
};

}  // namespace testsupport
