#include "forms/qt/graphic_peer.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QMouseEvent>
#include <QPainter>
#include <QVarLengthArray>

#include "forms/qt/accessible_objects.h"
#include "forms/qt/deferred_repaints.h"
#include "forms/qt/qt_peer.h"
#include "forms/qt/shared_paint.h"

// What the layout of a parent's children tells its paints, worked out when the layout changes
// (the parent's ChildLayout stamp) instead of at every paint: where each child is shown (empty
// while hidden), its peer when the parent draws it, the later siblings that cover their rectangle
// and meet it (a lamp's upper neighbour, a meter over a scale label), the area covered by the
// children that cover their rectangles.
struct ChildCover {
  std::uint64_t layout = 0;
  std::vector<QRect> places;
  std::vector<GraphicPeer*> peers;
  // Child i's covering later siblings are over[first[i]] .. over[first[i + 1] - 1].
  std::vector<std::size_t> first;
  std::vector<std::size_t> over;
  QRegion opaque;
  // Its rectangles, kept in the cover itself: a paint asks for them in every meter, and the
  // region's own memory was seldom still in the cache since the last paint.
  QVarLengthArray<QRect, 4> opaqueParts;
  // What the children drawn by the parent span; empty when there are none.
  QRect reach;
};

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

}  // namespace

// The area a paint repaints in one control, in its client coordinates: the rectangles of the
// widget's paint that meet it, cut to it. Kept as plain rectangles on the stack: a region's
// arithmetic, done for every meter and pair panel on the way down, cost more than the lamps.
struct PaintArea {
  QVarLengthArray<QRect, 16> rects;
  QRect reach;  // the rectangles' bounding rectangle
  // For an area of many rectangles: the columns (left, right) that they span, sorted and apart,
  // so that a child beside all of them (a scale label between meters) is passed over at once.
  QVarLengthArray<std::pair<int, int>, 16> columns;

  PaintArea() = default;
  explicit PaintArea(const QRegion& region) : reach(region.boundingRect()) {
    for (const QRect& rect : region) rects.append(rect);
    FindColumns();
  }
  // The part of outer within bounds (outer's coordinates), moved to bounds' origin.
  PaintArea(const PaintArea& outer, const QRect& bounds) {
    if (!outer.MeetsColumns(bounds)) return;
    for (const QRect& rect : outer.rects) {
      const QRect part = Common(rect, bounds);
      if (part.isEmpty()) continue;
      rects.append(part.translated(-bounds.topLeft()));
      reach |= rects.back();
    }
    FindColumns();
  }
  bool IsEmpty() const { return rects.isEmpty(); }
  bool Meets(const QRect& rect) const {
    if (!MeetsColumns(rect)) return false;
    return std::any_of(rects.begin(), rects.end(), [&](const QRect& r) { return Meet(r, rect); });
  }

 private:
  static constexpr int kFewRects = 4;

  void FindColumns() {
    if (rects.size() <= kFewRects) return;
    for (const QRect& rect : rects) columns.append({rect.left(), rect.right()});
    std::sort(columns.begin(), columns.end());
    int joined = 0;
    for (int i = 1; i < columns.size(); ++i) {
      if (columns[i].first <= columns[joined].second + 1)
        columns[joined].second = std::max(columns[joined].second, columns[i].second);
      else
        columns[++joined] = columns[i];
    }
    columns.resize(joined + 1);
  }

  bool MeetsColumns(const QRect& rect) const {
    if (!Meet(reach, rect)) return false;
    if (columns.isEmpty()) return true;
    // The first column that does not end left of the rectangle.
    const auto it = std::lower_bound(columns.begin(), columns.end(), rect.left(),
                                     [](const std::pair<int, int>& column, int x) { return column.second < x; });
    return it != columns.end() && it->first <= rect.right();
  }
};

namespace {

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
      traits_(std::move(traits)) {
  ChildLayoutOfPeerChanged(control_);
}

GraphicPeer::~GraphicPeer() {
  ChildLayoutOfPeerChanged(control_);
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
  if (Opaque() != opaque_) {
    opaque_ = !opaque_;
    ChildLayoutOfPeerChanged(control_);
  }
  RepaintInHost(shown_);
  accessible::AnnounceChange(control_, prop);
}

void GraphicPeer::AnnounceValue() { accessible::AnnounceValue(control_); }

void GraphicPeer::ApplyAll() {
  opaque_ = Opaque();
  shown_ = Place();
  if (host_) host_->update(shown_);
}

void GraphicPeer::Invalidate() {
  if (host_) RepaintInHost(shown_);
}

void GraphicPeer::InvalidateRect(const TRect& rect) {
  // From where the control is shown, which its moves and its parents' keep up to date: a lamp's
  // switch then reads nothing of the meter and the panel around it.
  if (!host_ || shown_.isEmpty()) return;
  const QRect area(shown_.topLeft() + QPoint(rect.Left, rect.Top), QSize(rect.Width(), rect.Height()));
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

// For parents whose peer has a widget of its own; the windows' thread only. An entry goes with
// its parent's peer.
// Keyed by the control, not the windowed control: a peer may go while the control is being
// destroyed, when it is no longer one.
std::unordered_map<const TControl*, ChildCover>& Covers() {
  static std::unordered_map<const TControl*, ChildCover> covers;
  return covers;
}

void Build(ChildCover& cover, const TWinControl* parent) {
  const auto count = static_cast<std::size_t>(parent->ControlCount());
  cover.layout = parent->ChildLayout();
  cover.places.assign(count, QRect());
  cover.peers.assign(count, nullptr);
  cover.opaque = QRegion();
  cover.reach = QRect();
  std::vector<bool> covering(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    const TControl* child = parent->Controls(static_cast<int>(i));
    cover.peers[i] = GraphicPeerOf(child);
    if (!child->Visible()) continue;
    cover.places[i] = BoundsOf(child);
    covering[i] = cover.peers[i] && cover.peers[i]->Opaque() && !cover.places[i].isEmpty();
    if (covering[i]) cover.opaque += cover.places[i];
    if (cover.peers[i]) cover.reach |= cover.places[i];
  }
  cover.opaqueParts.clear();
  for (const QRect& part : cover.opaque) cover.opaqueParts.append(part);
  cover.first.assign(count + 1, 0);
  cover.over.clear();
  for (std::size_t i = 0; i < count; ++i) {
    cover.first[i] = cover.over.size();
    for (std::size_t j = i + 1; j < count; ++j) {
      if (covering[j] && Meet(cover.places[j], cover.places[i])) cover.over.push_back(j);
    }
  }
  cover.first[count] = cover.over.size();
}

ChildCover& UpToDate(ChildCover& cover, const TWinControl* parent) {
  if (cover.layout != parent->ChildLayout()) Build(cover, parent);
  return cover;
}

ChildCover& CoverOf(const TWinControl* parent) { return UpToDate(Covers()[parent], parent); }

// Rectangle arithmetic first: a column of lamps covers one rectangle.
bool Covered(const ChildCover& cover, const QRect& rect) {
  for (const QRect& part : cover.opaqueParts) {
    if (Holds(part, rect)) return true;
  }
  return cover.opaqueParts.size() > 1 && QRegion(rect).subtracted(cover.opaque).isEmpty();
}

template <typename Rects>
bool CoveredBy(const ChildCover& cover, const Rects& area) {
  if (area.begin() == area.end() || cover.opaqueParts.isEmpty()) return false;
  for (const QRect& rect : area) {
    if (!Covered(cover, rect)) return false;
  }
  return true;
}

bool PaintChildren(const TWinControl* host, ChildCover& cover, QPainter& painter, const PaintArea& area,
                   const QRect& hostClip);

}  // namespace

ChildCover& GraphicPeer::Cover() {
  if (!cover_) cover_ = std::make_unique<ChildCover>();
  return UpToDate(*cover_, container_);
}

void ChildLayoutOfPeerChanged(const TControl* child) {
  if (TWinControl* parent = child->Parent()) parent->ChildLayoutChanged();
}

void ForgetChildCover(const TControl* parent) { Covers().erase(parent); }

bool CoveredByGraphicChildren(const TWinControl* parent, const QRegion& area) {
  return parent && !area.isEmpty() && CoveredBy(CoverOf(parent), area);
}

namespace {

// Whether a covering later sibling lies over this part of child i: lamps that overlap their
// neighbours by a pixel, and a scale label behind a meter, need not be drawn there.
bool HiddenByLater(const ChildCover& cover, std::size_t i, const QRect& part) {
  for (std::size_t k = cover.first[i]; k < cover.first[i + 1]; ++k) {
    if (Holds(cover.places[cover.over[k]], part)) return true;
  }
  return false;
}

// Whether every rectangle of the area that meets child i lies under a later sibling. The area's
// bounding rectangle is tried first: it settles the common case of one column.
bool Hidden(const ChildCover& cover, std::size_t i, const PaintArea& area) {
  if (cover.first[i] == cover.first[i + 1]) return false;
  const QRect& place = cover.places[i];
  if (HiddenByLater(cover, i, Common(area.reach, place))) return true;
  if (area.rects.size() == 1) return false;
  for (const QRect& rect : area.rects) {
    const QRect part = Common(rect, place);
    if (!part.isEmpty() && !HiddenByLater(cover, i, part)) return false;
  }
  return true;
}

}  // namespace

void PaintGraphicChildren(const TWinControl* host, QPainter& painter, const QRegion& region,
                          const QRect& hostClip) {
  PaintChildren(host, CoverOf(host), painter, PaintArea(region), hostClip);
}

namespace {

// True when a child left a clip other than hostClip on the painter.
bool PaintChildren(const TWinControl* host, ChildCover& cover, QPainter& painter, const PaintArea& area,
                   const QRect& hostClip) {
  // Set while the painter holds a clip left by a child instead of host's own.
  bool clipLeft = false;
  for (std::size_t i = 0; i < cover.places.size(); ++i) {
    // A child's paint that moved a sibling (a fader placing its knob): the rest is painted as
    // the layout now is.
    UpToDate(cover, host);
    if (i >= cover.places.size()) break;
    // Bounds first: most children of a meter lie outside the area of one lamp.
    if (!area.Meets(cover.places[i])) continue;
    GraphicPeer* peer = cover.peers[i];
    if (!peer) continue;
    // Asked of controls without children only: a panel of meters is seldom all under a later
    // sibling; its children are asked in turn.
    if (!peer->Container() && Hidden(cover, i, area)) continue;
    if (clipLeft && !peer->ClipsItself()) {
      if (hostClip.isEmpty())
        painter.setClipping(false);
      else
        painter.setClipRect(hostClip, Qt::ReplaceClip);
    }
    clipLeft = peer->PaintOn(painter, area, hostClip);
  }
  return clipLeft;
}

}  // namespace

bool GraphicPeer::ClipsItself() {
  if (!StaysInside()) return true;
  if (!container_ || container_->ControlCount() == 0) return false;
  const QRect& reach = Cover().reach;
  return !reach.isEmpty() && !Holds(QRect(0, 0, control_->Width(), control_->Height()), reach);
}

bool GraphicPeer::PaintOn(QPainter& painter, const PaintArea& outer, const QRect& outerClip) {
  // No save and restore: they copy the whole painter state, which costs more than a lamp. Each
  // drawing sets its own pen and brush, and the system clip keeps the host's update area.
  const QRect bounds = BoundsOf(control_);
  const QRect inside(QPoint(0, 0), bounds.size());
  // Only the part in this control: the children test against a rectangle or two, not against
  // every rectangle the host repaints.
  const bool hasChildren = container_ && container_->ControlCount();
  const PaintArea area = hasChildren ? PaintArea(outer, bounds) : PaintArea();
  // Under children that fill the whole area (a lamp's repaint in a meter) the control's own look
  // would only be painted over.
  const bool ownLook = area.IsEmpty() || !CoveredBy(Cover(), area.rects);
  painter.translate(bounds.topLeft());
  // A clip costs more than a lamp where the paint's area is many rectangles: a control whose
  // drawing and children keep inside its rectangle goes without one.
  bool clipped = ClipsItself();
  if (clipped) {
    painter.setClipRect(inside, Qt::ReplaceClip);
    if (ownLook) paint_(painter);
    PaintWithCanvas(control_, painter);
  } else {
    if (ownLook) paint_(painter);
    clipped = PaintInside(control_, painter);
  }
  if (!area.IsEmpty()) {
    const QRect childClip = clipped ? inside : outerClip.translated(-bounds.topLeft());
    clipped = PaintChildren(container_, Cover(), painter, area, childClip) || clipped;
  }
  painter.translate(-bounds.topLeft());
  return clipped;
}
