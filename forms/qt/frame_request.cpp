// The frame a window manager of the X desktop will put around a window, asked before the window
// is shown (_NET_REQUEST_FRAME_EXTENTS): a form's outer size means the same client size from the
// start, also the first time a window of its kind is shown in a run.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "forms/qt/qt_peer.h"
#include "forms/qt_bridge.h"

namespace {

using namespace std::chrono_literals;

// A window manager answers at once; one that does not is not waited for longer.
constexpr auto kAnswerDeadline = 500ms;

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> Property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type, uint32_t length) {
  return {xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, length), nullptr), &std::free};
}

// Whether the running window manager says it answers the request.
bool Answered(xcb_connection_t* c, xcb_window_t root, xcb_atom_t request) {
  const auto supported = Property(c, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024);
  if (!supported || supported->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
  const int count = xcb_get_property_value_length(supported.get()) / 4;
  for (int i = 0; i < count; ++i) {
    if (atoms[i] == request) return true;
  }
  return false;
}

std::optional<TRect> Extents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t extents) {
  const auto reply = Property(c, window, extents, XCB_ATOM_CARDINAL, 4);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) return std::nullopt;
  // left, right, top, bottom
  const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return TRect{static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3])};
}

// A window of the same kind stands in for the form's, which the toolkit makes when it is shown
// (made earlier, it would be placed without its frame). It is never shown and stays until the
// process ends, as the application object does: a window that came and went would make whoever
// walks the desktop's windows just then (a search by title) fail on a window that is gone.
QWidget& Probe(Qt::WindowFlags kind) {
  static auto& probes = *new std::map<Qt::WindowFlags::Int, QWidget*>;
  QWidget*& probe = probes[kind.toInt()];
  if (probe == nullptr) probe = new QWidget(nullptr, kind);
  return *probe;
}

}  // namespace

namespace qt_bridge {

std::optional<TRect> AskFrameExtents(HWND form) {
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  QWidget* w = WidgetOf(FindControl(form));
  if (!c || !w) return std::nullopt;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
  if (!Answered(c, root, request)) return std::nullopt;
  const auto window = static_cast<xcb_window_t>(Probe(w->windowFlags()).winId());
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = request;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
  const auto deadline = std::chrono::steady_clock::now() + kAnswerDeadline;
  do {
    if (auto frame = Extents(c, window, extents)) return frame;
    std::this_thread::sleep_for(2ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

}  // namespace qt_bridge
