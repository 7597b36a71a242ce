// The toolkit side of a control drawn by its parent: no widget of its own. The widget that draws
// the parent draws it at its place, repaints only its rectangle when it changes, and hands it the
// mouse events that land on it. A windowed control drawn so draws its own children in turn, in
// the same widget, so that changes in many of them make one paint of that widget.
#pragma once
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <memory>

#include "forms/controls.h"
#include "forms/peer.h"

class QMouseEvent;
class QPainter;
struct ChildCover;
struct PaintArea;

// What the drawing of a control promises its parent. A clip costs more than a lamp when the host
// repaints many scattered rectangles, so it is set only where the drawing may stray.
struct GraphicTraits {
  // Whether the control's own drawing (its canvas and its children aside) now stays inside its
  // rectangle; null: not known to.
  std::function<bool()> staysInside;
  // Whether the drawing now covers every pixel of the rectangle; null: not known to.
  std::function<bool()> opaque;
};

class GraphicPeer : public TControlPeer {
 public:
  GraphicPeer(TControl* control, QWidget* host, std::function<void(QPainter&)> paint,
              GraphicTraits traits = {});
  ~GraphicPeer() override;

  void Apply(TPeerProp prop) override;
  void ApplyAll() override;
  // Another parent may not draw its children: the control gets a new peer.
  bool Reparent() override { return false; }
  void Invalidate() override;
  void InvalidateRect(const TRect& rect) override;
  void Focus() override {}
  bool HasFocus() const override { return false; }
  void AnnounceValue() override;

  QWidget* Host() const { return host_; }
  // The control as the parent of controls it draws, or null for a control that cannot be one.
  const TWinControl* Container() const { return container_; }
  bool StaysInside() const { return traits_.staysInside && traits_.staysInside(); }
  bool Opaque() const { return traits_.opaque && traits_.opaque(); }
  // Draws the control, and the children it draws, at its place on the painter of its parent's
  // drawing; area is what to repaint and outerClip the clip of the parent's drawing (empty: none
  // but the paint's own area), both in the parent's client coordinates. True when it left
  // another clip on the painter.
  bool PaintOn(QPainter& painter, const PaintArea& area, const QRect& outerClip);
  // Whether the drawing sets a clip of its own: the control's own drawing, or a child drawn
  // here, may stray past the control's rectangle.
  bool ClipsItself();
  // A mouse event of the host widget that lands on the control.
  bool HandleMouse(QMouseEvent* event);

 private:
  // The control's client origin in the host widget, and its rectangle there (empty while it or a
  // parent drawn in the same widget is hidden).
  QPoint Origin() const;
  QRect Place() const;
  // The control or a parent drawn in the same widget moved, or showed or hid.
  void Moved();
  // Asks the host to repaint area (host coordinates) where its window can show it.
  void RepaintInHost(const QRect& area);
  // What the layout of the children tells a paint, up to date; for a control that has children.
  ChildCover& Cover();

  TControl* control_;
  // Asked at every paint, and a failing cast walks the whole class tree.
  const TWinControl* container_;
  QPointer<QWidget> host_;
  std::function<void(QPainter&)> paint_;
  GraphicTraits traits_;
  // Where the control was last shown in the host; empty while hidden.
  QRect shown_;
  // Whether the drawing covered the rectangle when last asked: the parent's layout knows it.
  bool opaque_ = false;
  // What the layout of the children tells a paint, for a control that has children.
  std::unique_ptr<ChildCover> cover_;
  bool leftPressed_ = false;
};

// The control's parent draws it in another way now (it got or lost its peer, or it covers its
// rectangle or stopped to): what the parent's paints know of its children is worked out again.
void ChildLayoutOfPeerChanged(const TControl* child);
// The peer of a parent with a widget of its own goes: what its paints knew of its children goes
// with it.
void ForgetChildCover(const TControl* parent);

// The widget in which parent draws the children drawn by their parent, or null when it cannot.
QWidget* GraphicHostOf(const TControl* parent);
// The deepest control drawn by its parent, at a point of host's client area, or null.
TControl* GraphicChildAt(const TWinControl* host, QPoint point);
// Whether parent's children drawn by it that cover their rectangles hide all of the area (parent's
// client coordinates): parent's own look need not be drawn under them.
bool CoveredByGraphicChildren(const TWinControl* parent, const QRegion& area);
// Draws host's children that are drawn by it and meet the region, in their order; hostClip is
// the clip of host's own drawing (empty: none but the paint's own area).
void PaintGraphicChildren(const TWinControl* host, QPainter& painter, const QRegion& region,
                          const QRect& hostClip = {});
