// The toolkit side of a control drawn by its parent: no widget of its own. The parent's widget
// draws it at its place, repaints only its rectangle when it changes, and hands it the mouse
// events that land on it.
#pragma once
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

#include "forms/controls.h"
#include "forms/peer.h"

class QMouseEvent;
class QPainter;

class GraphicPeer : public TControlPeer {
 public:
  GraphicPeer(TControl* control, QWidget* host, std::function<void(QPainter&)> paint);
  ~GraphicPeer() override;

  void Apply(TPeerProp prop) override;
  void ApplyAll() override;
  // Another parent may not draw its children: the control gets a new peer.
  bool Reparent() override { return false; }
  void Invalidate() override;
  void InvalidateRect(const TRect& rect) override;
  void Focus() override {}
  bool HasFocus() const override { return false; }

  // Draws the control at its place on the painter of the parent's widget.
  void PaintOn(QPainter& painter);
  // A mouse event of the parent's widget that lands on the control.
  bool HandleMouse(QMouseEvent* event);

 private:
  QRect Place() const;

  TControl* control_;
  QPointer<QWidget> host_;
  std::function<void(QPainter&)> paint_;
  // Where the control was last shown in the host; empty while hidden.
  QRect shown_;
  bool leftPressed_ = false;
};

// The child of host drawn by host at a point of host's client area, or null.
TControl* GraphicChildAt(const TWinControl* host, QPoint point);
// Draws host's children that are drawn by it and meet the area, in their order.
void PaintGraphicChildren(const TWinControl* host, QPainter& painter, const QRect& area);
