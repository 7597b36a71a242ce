#include "forms/display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

xcb_connection_t*& HeldProbe() {
  static xcb_connection_t* probe = nullptr;
  return probe;
}

}  // namespace

std::optional<std::string> MissingDisplay() {
  // Another drawing platform (offscreen, for tests and the demo) is the toolkit's own business.
  const std::string platform = Variable("QT_QPA_PLATFORM");
  if (!platform.empty() && !std::string_view(platform).starts_with("xcb")) return std::nullopt;
  const std::string display = Variable("DISPLAY");
  if (display.empty()) {
    // A Wayland desktop is the toolkit's to reach, when it has the plugin for it.
    if (!Variable("WAYLAND_DISPLAY").empty()) return std::nullopt;
    return "a display is needed, and DISPLAY is not set";
  }
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return "a display is needed, and display " + display + " cannot be reached";
  }
  ReleaseDisplayProbe();
  HeldProbe() = connection;
  return std::nullopt;
}

void ReleaseDisplayProbe() {
  if (HeldProbe() == nullptr) return;
  xcb_disconnect(HeldProbe());
  HeldProbe() = nullptr;
}
