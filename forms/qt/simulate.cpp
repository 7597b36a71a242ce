// Input for tests, through Qt's window-system path (so modality and enabling apply).
#include "forms/simulate.h"

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#include "forms/forms.h"
#include "forms/qt/qt_peer.h"

namespace {

// A point in a native window, in that window's coordinates. The window is null when no widget was
// found or its top-level widget has no native window yet; the mouse functions then do nothing.
struct Target {
  QWindow* window = nullptr;
  QPoint pos;
};

// Takes x and y in the control's own coordinates. For a control at (10, 20) drawn by its parent,
// the point (3, 4) becomes (13, 24) in the parent, and so on upwards until a widget is found.
Target Locate(TControl* control, int x, int y) {
  QWidget* widget = WidgetOf(control);
  // A control drawn by its parent is found in the parent's widget.
  if (!widget && control->Peer() && control->Parent())
    return Locate(control->Parent(), control->Left() + x, control->Top() + y);
  if (!widget) return {};
  // The event goes to the top-level window, and Qt itself finds the child under the point.
  QWidget* top = widget->window();
  return {top->windowHandle(), widget->mapTo(top, QPoint(x, y))};
}

Qt::MouseButton ToQt(TMouseButton button) {
  switch (button) {
    case mbRight: return Qt::RightButton;
    case mbMiddle: return Qt::MiddleButton;
    default: return Qt::LeftButton;
  }
}

// Handles the events already pending, so that the effects of the input are in place when the
// caller goes on.
void Settle() { QCoreApplication::processEvents(); }

}  // namespace

void SimulateClick(TControl* control, int x, int y, TMouseButton button) {
  const Target t = Locate(control, x, y);
  if (!t.window) return;
  QTest::mouseClick(t.window, ToQt(button), Qt::NoModifier, t.pos);
  Settle();
}

// The place is looked up once, so both clicks hit the same point even if the first one moves the
// control.
void SimulateDoubleClick(TControl* control, int x, int y) {
  const Target t = Locate(control, x, y);
  if (!t.window) return;
  QTest::mouseClick(t.window, Qt::LeftButton, Qt::NoModifier, t.pos);
  QTest::mouseDClick(t.window, Qt::LeftButton, Qt::NoModifier, t.pos);
  Settle();
}

void SimulateDrag(TControl* control, int fromX, int fromY, int toX, int toY) {
  // Both ends are fixed before the press, which may itself move the control. The move and the
  // release go to the window that got the press.
  const Target from = Locate(control, fromX, fromY);
  const Target to = Locate(control, toX, toY);
  if (!from.window) return;
  QTest::mousePress(from.window, Qt::LeftButton, Qt::NoModifier, from.pos);
  QTest::mouseMove(from.window, to.pos);
  QTest::mouseRelease(from.window, Qt::LeftButton, Qt::NoModifier, to.pos);
  Settle();
}

void SimulateKey(TForm* form, TSimKey key, bool alt) {
  QWidget* widget = WidgetOf(form);
  if (!widget || !widget->windowHandle()) return;
  // The TSimKey value is the index, so the entries must keep the order of that enumeration.
  static const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space,  Qt::Key_Tab,
                                 Qt::Key_Left,   Qt::Key_Right,  Qt::Key_Up,     Qt::Key_Down,
                                 Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
  QTest::keyClick(widget->windowHandle(), keys[key], alt ? Qt::AltModifier : Qt::NoModifier);
  Settle();
}

// The popup opened last, so an open submenu comes before its parent menu; null when the active
// popup is not a menu.
static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

bool ChooseFromOpenMenu(const std::string& text, bool settle) {
  QMenu* menu = OpenMenu();
  if (!menu) return false;
  for (QAction* action : menu->actions()) {
    // The text must match in full, including any "&"; the first match is taken.
    if (action->isSeparator() || action->text().toStdString() != text) continue;
    // Straight to the menu, so that nothing runs after the click unless asked to settle.
    const QPoint at = menu->actionGeometry(action).center();
    // The state of the buttons is the one after the event: held at the press, none at the release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, menu->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(menu, &event);
    }
    if (settle) Settle();
    // Tells that the entry was found and sent the click, whether or not it is enabled.
    return true;
  }
  return false;
}

std::string OpenMenuEntries() {
  QMenu* menu = OpenMenu();
  if (!menu) return {};
  // Gives, for example, "Open|-|Mute[x]"; the result is empty without an open menu and also for a
  // menu without entries.
  std::string out;
  for (QAction* action : menu->actions()) {
    if (!out.empty()) out += "|";
    out += action->isSeparator() ? "-" : action->text().toStdString();
    if (action->isChecked()) out += "[x]";
  }
  return out;
}

void SimulateResize(TForm* form, int clientWidth, int clientHeight) {
  QWidget* widget = WidgetOf(form);
  if (!widget || !widget->windowHandle()) return;
  // As the window manager does it: straight to the window, past the widget's own limits.
  widget->windowHandle()->resize(clientWidth, clientHeight);
  Settle();
}

// This and the queries below look only at the control's own widget. Unlike Locate they do not go
// on to the parent, so a control drawn by its parent gives a default point, false or an empty
// text.
TPoint WidgetSize(TControl* control) {
  QWidget* widget = WidgetOf(control);
  return widget ? TPoint{widget->width(), widget->height()} : TPoint{};
}

// Qt counts a widget as visible only when its ancestors are shown too.
bool WidgetVisible(TControl* control) {
  QWidget* widget = WidgetOf(control);
  return widget && widget->isVisible();
}

bool WidgetEnabled(TControl* control) {
  QWidget* widget = WidgetOf(control);
  return widget && widget->isEnabled();
}

std::string WidgetToolTip(TControl* control) {
  QWidget* widget = WidgetOf(control);
  return widget ? widget->toolTip().toStdString() : std::string();
}

// Compares the pixels the window holds now with a fresh drawing, so a repaint that was left out
// shows as a difference. For a control without a widget, the nearest ancestor's whole widget is
// compared.
bool ShownAsRepainted(TControl* control) {
  QWidget* widget = WidgetOf(control);
  for (const TControl* c = control; !widget && c->Parent(); c = c->Parent()) widget = WidgetOf(c->Parent());
  if (!widget || !widget->window()->backingStore()) return false;
  // Only a backing store kept as an image in memory can be read back; with another kind the answer
  // is false without a comparison.
  const auto* shown = dynamic_cast<QImage*>(widget->window()->backingStore()->paintDevice());
  if (!shown) return false;
  // The backing store covers the whole top-level window, so the widget's place is needed in that
  // window's coordinates.
  const QRect place(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
  return shown->copy(place) == widget->grab().toImage();
}
