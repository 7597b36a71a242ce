/*
 * Joins a control to its Qt widget in both directions. Property changes go from the control to the
 * widget through Apply, with ApplyAll setting up a new widget in a fixed order. Mouse and focus
 * events come back through an event filter for Qt's own widgets, or through event() for painted
 * ones, which first offer mouse events to the children they draw themselves. DeliverMouse turns
 * the mouse events into calls on the control, and its result tells Qt whether the event is used
 * up. The conversion helpers for colours, fonts, cursors and buttons serve both directions.
 */
#include "forms/qt/qt_peer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "forms/forms.h"
#include "forms/guard.h"
#include "forms/menus.h"
#include "forms/qt/accessible_objects.h"
#include "forms/qt/graphic_peer.h"
#include "forms/qt/shared_paint.h"

namespace {

// For widgets of Qt's own (buttons, lists): a painted widget takes its events in event().
class MouseFilter : public QObject {
 public:
  explicit MouseFilter(QtPeer* peer) : peer_(peer) {}

 protected:
  // A true result keeps the event from the widget, so the mouse cases pass on what HandleMouse
  // decides. Focus events are only reported, because the widget must still act on them.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != peer_->Widget()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        return peer_->HandleMouse(static_cast<QMouseEvent*>(event));
      case QEvent::FocusIn:
      case QEvent::FocusOut:
        peer_->HandleFocus(event->type() == QEvent::FocusIn);
        return false;
      default:
        return false;
    }
  }

 private:
  QtPeer* peer_;
};

// Anything else counts as left, including the NoButton of a mouse move, where DeliverMouse does
// not use the button.
TMouseButton ToButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

TShiftState ToShift(const QMouseEvent* event) {
  TShiftState shift = 0;
  const auto mods = event->modifiers();
  if (mods & Qt::ShiftModifier) shift |= ssShift;
  if (mods & Qt::AltModifier) shift |= ssAlt;
  if (mods & Qt::ControlModifier) shift |= ssCtrl;
  // On a release, buttons() no longer holds the button that went up. Adding button() keeps it in
  // the state, so releasing left still reports ssLeft.
  const auto buttons = event->buttons() | event->button();
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

}  // namespace

QColor ToQColor(TColor color) {
  // Red is in the lowest byte and blue in the third: 0xFF8000 gives red 0, green 128 and blue 255.
  const auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
  return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>((rgb >> 16) & 0xFF));
}

bool IsSymbolFont(const TFont& font) {
  return QString::fromStdString(font.Name()).compare("Symbol", Qt::CaseInsensitive) == 0;
}

QString SymbolFontText(const std::string& text) {
  QString shown;
  // Takes each byte as one character, where ToQText would read UTF-8 and fail on a lone 0xEB. The
  // bytes must be unsigned, or those above 0x7F could turn negative and miss their cases.
  for (const unsigned char c : text) {
    switch (c) {
      case 0xEB: shown += QChar(0x23A3); break;  // bracket left bottom
      case 0xFB: shown += QChar(0x23A6); break;  // bracket right bottom
      default: shown += QChar(c); break;
    }
  }
  return shown;
}

QFont ToQFont(const TFont& font) {
  // The substitute font is addressed by Unicode, so text drawn with it has to come from
  // SymbolFontText.
  QFont f(IsSymbolFont(font) ? QStringLiteral("DejaVu Sans") : QString::fromStdString(font.Name()));
  f.setPixelSize(font.PixelHeight());
  f.setBold(font.Style() & fsBold);
  f.setItalic(font.Style() & fsItalic);
  f.setUnderline(font.Style() & fsUnderline);
  f.setStrikeOut(font.Style() & fsStrikeOut);
  return f;
}

QString ToQText(const std::string& text) { return QString::fromStdString(text); }

Qt::CursorShape ToQCursor(TCursor cursor) {
  switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

QtPeer* QtPeerOf(const TControl* control) {
  // Null too for a control drawn by its parent, which has no widget.
  return control ? dynamic_cast<QtPeer*>(control->Peer()) : nullptr;
}

QWidget* WidgetOf(const TControl* control) {
  QtPeer* peer = QtPeerOf(control);
  return peer ? peer->Widget() : nullptr;
}

// The widget may be null here and be given later through SetWidget; until then Apply does nothing.
// The filter is made first because SetWidget installs it.
QtPeer::QtPeer(TControl* control, QWidget* widget, bool painted)
    : control_(control), painted_(painted), filter_(std::make_unique<MouseFilter>(this)) {
  if (widget) SetWidget(widget);
}

void QtPeer::SetWidget(QWidget* widget) {
  widget_ = widget;
  accessible::RegisterWidget(widget, this);
  // The widget's type picks the route, not painted_. A painted widget with the filter as well
  // would deliver its events twice.
  if (auto* painted = dynamic_cast<PaintedWidget*>(widget))
    painted->SetPeer(this);
  else
    widget->installEventFilter(filter_.get());
}

QtPeer::~QtPeer() {
  ForgetChildCover(control_);
  accessible::UnregisterWidget(this, widget_);
  accessible::Forget(control_);
  if (widget_) {
    // By now the derived part of the peer is gone, so the filter is taken off before the widget
    // sends its last events.
    widget_->removeEventFilter(filter_.get());
    delete widget_.data();
  }
}

void QtPeer::AttachToParent() {
  QtPeer* parent = QtPeerOf(control_->Parent());
  widget_->setParent(parent ? parent->Container() : nullptr);
}

// The parent comes first, since a change of parent hides and moves the widget. Items go before
// Value, which may select one of them, and Visible is last so that the widget appears with its
// look and size in place.
void QtPeer::ApplyAll() {
  AttachToParent();
  for (TPeerProp prop : {TPeerProp::Font, TPeerProp::Color, TPeerProp::Text, TPeerProp::Look,
                         TPeerProp::Items, TPeerProp::Value, TPeerProp::Hint, TPeerProp::Cursor,
                         TPeerProp::Enabled, TPeerProp::Window, TPeerProp::Bounds,
                         TPeerProp::Visible})
    Apply(prop);
}

// setParent hides the widget and resets its position, so both are applied again. True means that
// this peer goes on serving the control under its new parent.
bool QtPeer::Reparent() {
  AttachToParent();
  ApplyBounds();
  ApplyVisible();
  return true;
}

void QtPeer::Apply(TPeerProp prop) {
  if (!widget_) return;
  // Lets a peer tell changes made here from the user's own, as PageControlPeer does in UserChose.
  applying_ = true;
  switch (prop) {
    case TPeerProp::Bounds: ApplyBounds(); break;
    case TPeerProp::Visible: ApplyVisible(); break;
    case TPeerProp::Enabled: widget_->setEnabled(control_->Enabled()); break;
    case TPeerProp::Font:
      widget_->setFont(ToQFont(*control_->Font()));
      ApplyPalette();
      ApplyOwn(prop);
      break;
    case TPeerProp::Color:
      ApplyPalette();
      ApplyOwn(prop);
      break;
    case TPeerProp::Hint:
      widget_->setToolTip(control_->ShowHint() ? ToQText(control_->Hint()) : QString());
      break;
    case TPeerProp::Cursor:
      // Without a cursor of its own the widget shows its parent's; setting an arrow would override
      // that.
      if (control_->Cursor() == crDefault)
        widget_->unsetCursor();
      else
        widget_->setCursor(ToQCursor(control_->Cursor()));
      break;
    // raise() puts the widget above all its siblings, so their final order is the order in which
    // ZOrder is applied to them.
    case TPeerProp::ZOrder: widget_->raise(); break;
    default: ApplyOwn(prop); break;
  }
  applying_ = false;
  // The paint function reads the control directly, so Qt cannot know that the picture is out of
  // date.
  if (painted_) widget_->update();
  accessible::AnnounceChange(control_, prop);
}

void QtPeer::AnnounceValue() { accessible::AnnounceValue(control_); }

void QtPeer::ApplyPalette() {
  QPalette palette = widget_->palette();
  const QColor text = ToQColor(control_->Font()->Color());
  const QColor back = ToQColor(control_->Color());
  // The font colour is for enabled controls; disabled ones keep the grey text of the palette.
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    // Qt widgets read their text colour from different roles: labels from WindowText, buttons from
    // ButtonText, edit fields from Text.
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::ButtonText, text);
    palette.setColor(group, QPalette::Text, text);
  }
  // Without a group this sets all of them, so a disabled control keeps its background colour.
  palette.setColor(QPalette::Window, back);
  widget_->setPalette(palette);
}

void QtPeer::ApplyBounds() {
  widget_->setGeometry(control_->Left(), control_->Top(), control_->Width(), control_->Height());
}

void QtPeer::ApplyVisible() { widget_->setVisible(control_->Visible()); }

void QtPeer::Invalidate() {
  if (widget_) widget_->update();
}

void QtPeer::InvalidateRect(const TRect& rect) {
  if (widget_) widget_->update(rect.Left, rect.Top, rect.Width(), rect.Height());
}

void QtPeer::Focus() {
  if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

bool QtPeer::HasFocus() const { return widget_ && widget_->hasFocus(); }

bool QtPeer::HandleMouse(QMouseEvent* event) {
  return DeliverMouse(control_, event, QPoint(0, 0), painted_, ClickOnRelease(), leftPressed_);
}

bool DeliverMouse(TControl* control, QMouseEvent* event, QPoint origin, bool painted,
                  bool clickOnRelease, bool& leftPressed) {
  const TMouseButton button = ToButton(event->button());
  const TShiftState shift = ToShift(event);
  // Makes the position relative to the control: an event at (120, 45) with origin (100, 40)
  // arrives as (20, 5). For a control with its own widget the origin is (0, 0).
  const QPoint at = event->position().toPoint() - origin;
  const int x = at.x();
  const int y = at.y();
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      RunGuarded(control, [&] { control->MouseDown(button, shift, x, y); });
      if (button == mbRight) {
        if (TPopupMenu* menu = control->PopupMenu()) {
          const QPoint global = event->globalPosition().toPoint();
          RunGuarded(control, [&] { menu->Popup(global.x(), global.y()); });
          return true;
        }
        // Drawn controls decide in their widget; Qt's own widgets would pass it on.
        return !painted && control->TakesRightClick();
      }
      // A middle press ends a pending left click. A right press has returned above and leaves it
      // pending.
      leftPressed = button == mbLeft;
      return painted;
    case QEvent::MouseButtonRelease: {
      // A click needs the left press and the release on the same control. With a width of 75, x
      // may be 0 to 74. This is settled before MouseUp runs, since a handler could change the
      // size.
      const bool click = button == mbLeft && leftPressed && clickOnRelease && x >= 0 && y >= 0 &&
                         x < control->Width() && y < control->Height();
      leftPressed = false;
      RunGuarded(control, [&] { control->MouseUp(button, shift, x, y); });
      if (click) RunGuarded(control, [&] { control->Click(); });
      return painted;
    }
    case QEvent::MouseButtonDblClick:
      // Qt sends this in place of the second press, and a release follows. Clearing the flag keeps
      // that release from making another Click.
      leftPressed = false;
      RunGuarded(control, [&] {
        control->DblClick();
        control->MouseDown(button, shift | ssDouble, x, y);
      });
      return painted;
    case QEvent::MouseMove:
      RunGuarded(control, [&] { control->MouseMove(shift, x, y); });
      // Moves are not used up, so a Qt widget can still track the mouse itself.
      return false;
    default:
      return false;
  }
}

// Enter and exit handlers belong to TWinControl, so focus changes of other controls are ignored.
void QtPeer::HandleFocus(bool entered) {
  auto* control = dynamic_cast<TWinControl*>(control_);
  if (!control) return;
  const TNotifyEvent& handler = entered ? control->OnEnter : control->OnExit;
  if (handler) RunGuarded(control, [&] { handler(control); });
}

PaintedWidget::PaintedWidget(TControl* control, std::function<void(QPainter&)> paint)
    : control_(control), paint_(std::move(paint)) {}

// Has to run before a child goes away, or mouseChild_ would dangle until the release. captured_
// stays set, so the rest of the drag falls to the widget's own control.
void PaintedWidget::Forget(const TControl* child) {
  if (mouseChild_ == child) mouseChild_ = nullptr;
}

bool PaintedWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (DeliverToChild(mouse) || (peer_ && peer_->HandleMouse(mouse))) return true;
      break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
      if (peer_) peer_->HandleFocus(event->type() == QEvent::FocusIn);
      break;
    default: break;
  }
  return QWidget::event(event);
}

// A left press picks the child under the mouse (or none: the widget's own control), which keeps
// the mouse until the release.
bool PaintedWidget::DeliverToChild(QMouseEvent* event) {
  const auto* host = dynamic_cast<const TWinControl*>(control_);
  if (!host || !host->ControlCount()) return false;
  TControl* target = mouseChild_;
  if (!captured_) {
    // While captured, the child from the press stays the target even when the mouse leaves it.
    // Otherwise the child under the mouse is looked up each time, and an unwanted right click
    // climbs through the drawn parents until one takes it or none is left.
    target = GraphicChildAt(host, event->position().toPoint());
    // A right click that the child does not take is its parent's.
    while (target && event->button() == Qt::RightButton && !target->TakesRightClick())
      target = dynamic_cast<GraphicPeer*>(target->Parent()->Peer()) ? target->Parent() : nullptr;
  }
  // The capture holds with a null target too, so a drag begun on the bare surface does not pass to
  // children it crosses.
  if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton) {
    captured_ = true;
    mouseChild_ = target;
  }
  // The fields are cleared for the next press, while the local target still gets this release.
  if (event->type() == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton) {
    captured_ = false;
    mouseChild_ = nullptr;
  }
  auto* peer = target ? dynamic_cast<GraphicPeer*>(target->Peer()) : nullptr;
  return peer && peer->HandleMouse(event);
}

void PaintedWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const auto* host = dynamic_cast<const TWinControl*>(control_);
  // Under children that fill the whole area (a lamp's repaint in a meter) the control's own look
  // would only be painted over.
  if (!CoveredByGraphicChildren(host, event->region())) paint_(painter);
  // Runs even when the control's own look was skipped, and before the children, which lie on top.
  PaintWithCanvas(control_, painter);
  if (host) PaintGraphicChildren(host, painter, event->region());
}

// Reached when neither a child nor the peer used up the press. Other presses are accepted because
// QWidget's default would hand them to the parent widget.
void PaintedWidget::mousePressEvent(QMouseEvent* event) {
  // A right click that the control does not take goes on to its parent, up to the form.
  if (event->button() == Qt::RightButton && !control_->TakesRightClick())
    event->ignore();
  else
    event->accept();
}

// Draws width rings, each one pixel thick, and shrinks the caller's rect to what is left inside:
// 100 by 30 with width 2 becomes 96 by 26. It stops early once a side is down to one pixel, so
// small controls do not get an inverted rectangle.
void DrawFrame3D(QPainter& painter, QRect& rect, bool raised, int width) {
  const QPen& topLeft = SharedPen(raised ? clBtnHighlight : clBtnShadow);
  const QPen& bottomRight = SharedPen(raised ? clBtnShadow : clBtnHighlight);
  for (int i = 0; i < width && rect.width() > 1 && rect.height() > 1; ++i) {
    painter.setPen(topLeft);
    // The first two lines stop one pixel short, leaving the top right and bottom left corners to
    // the second colour.
    painter.drawLine(rect.left(), rect.top(), rect.right() - 1, rect.top());
    painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom() - 1);
    painter.setPen(bottomRight);
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    rect.adjust(1, 1, -1, -1);
  }
}
