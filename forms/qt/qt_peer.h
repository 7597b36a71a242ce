// The Qt side of the controls: a peer owns the control's widget, applies the control's stored
// properties to it and reports the user's actions back to the control.
#pragma once
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "forms/controls.h"
#include "forms/peer.h"

class QMouseEvent;
class QPainter;

QColor ToQColor(TColor color);
QFont ToQFont(const TFont& font);
// The control's text with "&" kept as Qt's mnemonic marker and "&&" as a literal ampersand.
QString ToQText(const std::string& text);
// Texts in the Symbol font are single bytes of that font's code page; the font is not on Linux,
// so they are shown as their Unicode equivalents in a font that has them.
bool IsSymbolFont(const TFont& font);
QString SymbolFontText(const std::string& text);
Qt::CursorShape ToQCursor(TCursor cursor);

class QtPeer : public TControlPeer {
 public:
  // painted: the widget is drawn by the peer and takes its own clicks.
  QtPeer(TControl* control, QWidget* widget, bool painted);
  ~QtPeer() override;

  void Apply(TPeerProp prop) override;
  void ApplyAll() override;
  bool Reparent() override;
  void Invalidate() override;
  void InvalidateRect(const TRect& rect) override;
  void Focus() override;
  bool HasFocus() const override;
  void AnnounceValue() override;

  QWidget* Widget() const { return widget_; }
  // Where the widgets of child controls go.
  virtual QWidget* Container() const { return widget_; }
  // Whether the widget draws the child controls that are drawn by their parent.
  virtual bool HostsGraphics() const { return false; }
  TControl* Control() const { return control_; }
  // Mouse events of the widget; true when the event is used up.
  virtual bool HandleMouse(QMouseEvent* event);
  // The widget got (true) or lost the input focus.
  void HandleFocus(bool entered);

 protected:
  // For peers whose widget needs the peer first.
  void SetWidget(QWidget* widget);
  virtual void ApplyOwn(TPeerProp) {}
  virtual void ApplyBounds();
  virtual void ApplyVisible();
  virtual void AttachToParent();
  // Whether a left click (press and release over the widget) runs the control's Click.
  virtual bool ClickOnRelease() const { return painted_; }
  void ApplyPalette();

  TControl* control_;
  QPointer<QWidget> widget_;
  bool painted_;
  bool applying_ = false;

 private:
  std::unique_ptr<QObject> filter_;
  bool leftPressed_ = false;
};

QtPeer* QtPeerOf(const TControl* control);
QWidget* WidgetOf(const TControl* control);

// Delivers a mouse event of a widget to a control whose client area starts at origin in the
// widget; true when the event is used up. leftPressed carries the pressed state of the left
// button from press to release.
bool DeliverMouse(TControl* control, QMouseEvent* event, QPoint origin, bool painted,
                  bool clickOnRelease, bool& leftPressed);

// A widget drawn by a function; the control's own Paint runs after it, then the child controls
// that it draws for their parent, which also get their mouse events from it.
class PaintedWidget : public QWidget {
 public:
  PaintedWidget(TControl* control, std::function<void(QPainter&)> paint);
  // The peer that takes the widget's mouse and focus events.
  void SetPeer(QtPeer* peer) { peer_ = peer; }
  // A child drawn here goes away: it no longer takes the mouse.
  void Forget(const TControl* child);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  bool DeliverToChild(QMouseEvent* event);

  TControl* control_;
  std::function<void(QPainter&)> paint_;
  QtPeer* peer_ = nullptr;
  TControl* mouseChild_ = nullptr;
  bool captured_ = false;
};

// Draws a 3-D frame of the given width: raised (light top-left) or lowered.
void DrawFrame3D(QPainter& painter, QRect& rect, bool raised, int width);
