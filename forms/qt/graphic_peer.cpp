#include "forms/qt/graphic_peer.h"

#include <algorithm>
#include <vector>

#include <QMouseEvent>
#include <QPainter>

#include "forms/qt/accessible_objects.h"
#include "forms/qt/deferred_repaints.h"
#include "forms/qt/qt_peer.h"
#include "forms/qt/shared_paint.h"

namespace {

GraphicPeer* GraphicPeerOf(const TControl* control) {
  return control ? dynamic_cast<GraphicPeer*>(control->Peer()) : nullptr;
}

QRect BoundsOf(const TControl* control) {
  return {control->Left(), control->Top(), control->Width(), control->Height()};
}

// The toolkit's own rectangle tests are calls into its library; these run inline in the loops
// over every lamp of a meter at each repaint, where the calls cost more than the lamps' drawing.
bool Meet(const QRect& a, const QRect& b) {
  return !a.isEmpty() && !b.isEmpty() && a.left() <= b.right() && b.left() <= a.right() &&
         a.top() <= b.bottom() && b.top() <= a.bottom();
}

bool Holds(const QRect& outer, const QRect& inner) {
  return !outer.isEmpty() && !inner.isEmpty() && outer.left() <= inner.left() &&
         inner.right() <= outer.right() && outer.top() <= inner.top() && inner.bottom() <= outer.bottom();
}

// Empty when either is: its left lies right of its right, or its top below its bottom.
QRect Common(const QRect& a, const QRect& b) {
  const QPoint topLeft(std::max(a.left(), b.left()), std::max(a.top(), b.top()));
  const QPoint bottomRight(std::min(a.right(), b.right()), std::min(a.bottom(), b.bottom()));
  if (topLeft.x() > bottomRight.x() || topLeft.y() > bottomRight.y()) return {};
  return {topLeft, bottomRight};
}

// A canvas target that clips to the control's rectangle before its first drawing: the canvas
// may draw anywhere, the control's own drawing stays inside.
class ClipOnFirstUse : public TCanvasTarget {
 public:
  ClipOnFirstUse(QPainter& painter, QRect rect) : painter_(painter), inner_(painter), rect_(rect) {}
  void FillRect(const TRect& rect, const TBrush& brush) override {
    Clip();
    inner_.FillRect(rect, brush);
  }
  void Rectangle(const TRect& rect, const TPen& pen, const TBrush& brush) override {
    Clip();
    inner_.Rectangle(rect, pen, brush);
  }
  void Line(TPoint from, TPoint to, const TPen& pen) override {
    Clip();
    inner_.Line(from, to, pen);
  }
  bool Clipped() const { return clipped_; }

 private:
  void Clip() {
    if (clipped_) return;
    painter_.setClipRect(rect_, Qt::ReplaceClip);
    clipped_ = true;
  }

  QPainter& painter_;
  QtCanvasTarget inner_;
  QRect rect_;
  bool clipped_ = false;
};

// Runs the control's Paint, clipping only if it draws; true when it did.
bool PaintInside(TControl* control, QPainter& painter) {
  ClipOnFirstUse target(painter, QRect(0, 0, control->Width(), control->Height()));
  PaintWithCanvas(control, target);
  return target.Clipped();
}

}  // namespace

GraphicPeer::GraphicPeer(TControl* control, QWidget* host, std::function<void(QPainter&)> paint,
                         GraphicTraits traits)
    : control_(control),
      container_(dynamic_cast<const TWinControl*>(control)),
      host_(host),
      paint_(std::move(paint)),
      traits_(std::move(traits)) {}

GraphicPeer::~GraphicPeer() {
  accessible::Forget(control_);
  if (!host_) return;
  host_->update(shown_);
  if (auto* painted = dynamic_cast<PaintedWidget*>(host_.data())) painted->Forget(control_);
}

QPoint GraphicPeer::Origin() const {
  QPoint origin(control_->Left(), control_->Top());
  for (const TControl* p = control_->Parent(); GraphicPeerOf(p); p = p->Parent())
    origin += QPoint(p->Left(), p->Top());
  return origin;
}

QRect GraphicPeer::Place() const {
  for (const TControl* c = control_; c == control_ || GraphicPeerOf(c); c = c->Parent()) {
    if (!c->Visible()) return {};
  }
  return {Origin(), QSize(control_->Width(), control_->Height())};
}

void GraphicPeer::Moved() {
  if (!host_) return;
  host_->update(shown_);
  shown_ = Place();
  host_->update(shown_);
  if (container_) {
    for (int i = 0; i < container_->ControlCount(); ++i) {
      if (GraphicPeer* child = GraphicPeerOf(container_->Controls(i))) child->Moved();
    }
  }
}

void GraphicPeer::Apply(TPeerProp prop) {
  if (!host_) return;
  if (prop == TPeerProp::Bounds || prop == TPeerProp::Visible || prop == TPeerProp::ZOrder) {
    Moved();
    return;
  }
  RepaintInHost(shown_);
  accessible::AnnounceChange(control_, prop);
}

void GraphicPeer::AnnounceValue() { accessible::AnnounceValue(control_); }

void GraphicPeer::ApplyAll() {
  shown_ = Place();
  if (host_) host_->update(shown_);
}

void GraphicPeer::Invalidate() {
  if (host_) RepaintInHost(shown_);
}

void GraphicPeer::InvalidateRect(const TRect& rect) {
  if (!host_) return;
  const QRect area(Origin() + QPoint(rect.Left, rect.Top), QSize(rect.Width(), rect.Height()));
  RepaintInHost(Common(area, shown_));
}

// A change that the window cannot show (a meter scrolled out of view) asks for no repaint: the
// toolkit would only keep its books on it. Scrolled into view, the area is repainted whole.
void GraphicPeer::RepaintInHost(const QRect& area) {
  QRect seen = area;  // in the coordinates of w
  for (const QWidget* w = host_; !w->isWindow(); w = w->parentWidget()) {
    seen = Common(seen, w->rect());
    if (seen.isEmpty()) return;
    seen.translate(w->pos());
  }
  if (!DeferRepaint(host_, area)) host_->update(area);
}

bool GraphicPeer::PaintOn(QPainter& painter, const QRegion& region) {
  // No save and restore: they copy the whole painter state, which costs more than a lamp. Each
  // drawing sets its own pen and brush, and the system clip keeps the host's update area.
  const QRect bounds = BoundsOf(control_);
  const QRect inside(QPoint(0, 0), bounds.size());
  // Only the part in this control: the children test against a rectangle or two, not against
  // every rectangle the host repaints.
  QRegion area;
  if (container_ && container_->ControlCount()) {
    area = region & bounds;
    area.translate(-bounds.topLeft());
  }
  painter.translate(bounds.topLeft());
  bool clipped = !StaysInside();
  if (clipped) {
    painter.setClipRect(inside, Qt::ReplaceClip);
    if (!CoveredByGraphicChildren(container_, area)) paint_(painter);
    PaintWithCanvas(control_, painter);
  } else {
    paint_(painter);
    clipped = PaintInside(control_, painter);
  }
  if (!area.isEmpty()) PaintGraphicChildren(container_, painter, area, clipped ? inside : QRect());
  painter.translate(-bounds.topLeft());
  return clipped;
}

bool GraphicPeer::HandleMouse(QMouseEvent* event) {
  const bool used = DeliverMouse(control_, event, Origin(), true, true, leftPressed_);
  // A right click that the control takes is its own, as it would be in a widget of its own.
  return used || (event->type() == QEvent::MouseButtonPress &&
                  event->button() == Qt::RightButton && control_->TakesRightClick());
}

QWidget* GraphicHostOf(const TControl* parent) {
  if (const QtPeer* peer = QtPeerOf(parent))
    return peer->HostsGraphics() ? peer->Container() : nullptr;
  const GraphicPeer* peer = GraphicPeerOf(parent);
  return peer && peer->Container() ? peer->Host() : nullptr;
}

TControl* GraphicChildAt(const TWinControl* host, QPoint point) {
  for (int i = host->ControlCount() - 1; i >= 0; --i) {
    TControl* child = host->Controls(i);
    const QRect place = BoundsOf(child);
    if (!child->Visible() || !child->EnabledInTree() || !place.contains(point) ||
        !GraphicPeerOf(child))
      continue;
    if (const auto* parent = dynamic_cast<const TWinControl*>(child)) {
      if (TControl* inner = GraphicChildAt(parent, point - place.topLeft())) return inner;
    }
    return child;
  }
  return nullptr;
}

namespace {

// Rectangle arithmetic only: the rest shrinks from its top or bottom edge by children that span
// its width, as a column of lamps does, in the children's order. A child met before the one
// below it leaves the rest partly uncovered, and the parent draws its look after all.
bool CoveredByGraphicChildren(const TWinControl* parent, QRect rest) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    const TControl* child = parent->Controls(i);
    const QRect place = BoundsOf(child);
    if (!Meet(place, rest) || place.left() > rest.left() || place.right() < rest.right())
      continue;
    const GraphicPeer* peer = GraphicPeerOf(child);
    if (!child->Visible() || !peer || !peer->Opaque()) continue;
    if (place.top() <= rest.top()) {
      rest.setTop(place.bottom() + 1);
    } else if (place.bottom() >= rest.bottom()) {
      rest.setBottom(place.top() - 1);
    }
    if (rest.isEmpty()) return true;
  }
  return false;
}

}  // namespace

bool CoveredByGraphicChildren(const TWinControl* parent, const QRegion& area) {
  if (!parent || area.isEmpty()) return false;
  for (const QRect& rect : area) {
    if (!CoveredByGraphicChildren(parent, rect)) return false;
  }
  return true;
}

namespace {

// Where host's shown children lie (empty for a hidden one), read once per paint: each painted
// child is tested against every later one, and an array is quicker to go through than controls
// scattered over the heap when a strip holds a hundred scale labels.
std::vector<QRect> ShownPlaces(const TWinControl* host) {
  std::vector<QRect> places(static_cast<std::size_t>(host->ControlCount()));
  for (int i = 0; i < host->ControlCount(); ++i) {
    const TControl* child = host->Controls(i);
    if (child->Visible()) places[static_cast<std::size_t>(i)] = BoundsOf(child);
  }
  return places;
}

// Whether a later child that covers its rectangle lies over this part of host's child i: lamps
// that overlap their neighbours by a pixel, and a scale label behind a meter, need not be drawn
// there.
bool HiddenByLater(const TWinControl* host, const std::vector<QRect>& places, std::size_t i, const QRect& part) {
  for (std::size_t j = i + 1; j < places.size(); ++j) {
    if (!Holds(places[j], part)) continue;
    const GraphicPeer* peer = GraphicPeerOf(host->Controls(static_cast<int>(j)));
    if (peer && peer->Opaque()) return true;
  }
  return false;
}

// Whether every rectangle of the area that meets host's child i lies under a later child. The
// area's bounding rectangle is tried first: it settles the common case of one lamp.
bool Hidden(const TWinControl* host, const std::vector<QRect>& places, std::size_t i, const QRegion& region) {
  const QRect& place = places[i];
  if (HiddenByLater(host, places, i, Common(region.boundingRect(), place))) return true;
  if (region.rectCount() == 1) return false;
  for (const QRect& rect : region) {
    const QRect part = Common(rect, place);
    if (!part.isEmpty() && !HiddenByLater(host, places, i, part)) return false;
  }
  return true;
}

}  // namespace

void PaintGraphicChildren(const TWinControl* host, QPainter& painter, const QRegion& region,
                          const QRect& hostClip) {
  // Set while the painter holds a clip left by a child instead of host's own.
  bool clipLeft = false;
  const QRect reach = region.boundingRect();
  const std::vector<QRect> places = ShownPlaces(host);
  for (std::size_t i = 0; i < places.size(); ++i) {
    // Bounds first: most children of a meter lie outside the area of one lamp.
    const QRect& place = places[i];
    if (!Meet(place, reach) || !region.intersects(place)) continue;
    GraphicPeer* peer = GraphicPeerOf(host->Controls(static_cast<int>(i)));
    if (!peer) continue;
    // Asked of controls without children only: a panel of meters is seldom all under a later
    // sibling, and the asking would go through every later sibling for each rectangle of the
    // area; its children are asked in turn.
    if (!peer->Container() && Hidden(host, places, i, region)) continue;
    if (clipLeft && peer->StaysInside()) {
      if (hostClip.isEmpty())
        painter.setClipping(false);
      else
        painter.setClipRect(hostClip, Qt::ReplaceClip);
    }
    clipLeft = peer->PaintOn(painter, region);
  }
}
