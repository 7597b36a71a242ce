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
Qt::CursorShape ToQCursor(TCursor cursor);

class QtPeer : public TControlPeer {
 public:
  // painted: the widget is drawn by the peer and takes its own clicks.
  QtPeer(TControl* control, QWidget* widget, bool painted);
  ~QtPeer() override;

  void Apply(TPeerProp prop) override;
  void ApplyAll() override;
  void Reparent() override;
  void Invalidate() override;
  void Focus() override;
  bool HasFocus() const override;

  QWidget* Widget() const { return widget_; }
  // Where the widgets of child controls go.
  virtual QWidget* Container() const { return widget_; }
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

// A widget drawn by a function; the control's own Paint runs after it.
class PaintedWidget : public QWidget {
 public:
  PaintedWidget(TControl* control, std::function<void(QPainter&)> paint);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  TControl* control_;
  std::function<void(QPainter&)> paint_;
};

// Draws a 3-D frame of the given width: raised (light top-left) or lowered.
void DrawFrame3D(QPainter& painter, QRect& rect, bool raised, int width);
