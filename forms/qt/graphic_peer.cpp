#include "forms/qt/graphic_peer.h"

#include <QMouseEvent>
#include <QPainter>

#include "forms/qt/qt_peer.h"
#include "forms/qt/shared_paint.h"

namespace {

GraphicPeer* GraphicPeerOf(const TControl* control) {
  return dynamic_cast<GraphicPeer*>(control->Peer());
}

}  // namespace

GraphicPeer::GraphicPeer(TControl* control, QWidget* host, std::function<void(QPainter&)> paint)
    : control_(control), host_(host), paint_(std::move(paint)) {}

GraphicPeer::~GraphicPeer() {
  if (!host_) return;
  host_->update(shown_);
  if (auto* painted = dynamic_cast<PaintedWidget*>(host_.data())) painted->Forget(control_);
}

QRect GraphicPeer::Place() const {
  if (!control_->Visible()) return {};
  return {control_->Left(), control_->Top(), control_->Width(), control_->Height()};
}

void GraphicPeer::Apply(TPeerProp prop) {
  if (!host_) return;
  if (prop == TPeerProp::Bounds || prop == TPeerProp::Visible || prop == TPeerProp::ZOrder) {
    host_->update(shown_);
    shown_ = Place();
  }
  host_->update(shown_);
}

void GraphicPeer::ApplyAll() {
  shown_ = Place();
  if (host_) host_->update(shown_);
}

void GraphicPeer::Invalidate() {
  if (host_) host_->update(shown_);
}

void GraphicPeer::InvalidateRect(const TRect& rect) {
  if (!host_) return;
  const QRect area(control_->Left() + rect.Left, control_->Top() + rect.Top, rect.Width(),
                   rect.Height());
  host_->update(area & shown_);
}

void GraphicPeer::PaintOn(QPainter& painter) {
  // No save and restore: they copy the whole painter state, which costs more than a lamp. Each
  // drawing sets its own pen and brush, and the system clip keeps the host's update area.
  const int left = control_->Left();
  const int top = control_->Top();
  painter.translate(left, top);
  painter.setClipRect(0, 0, control_->Width(), control_->Height(), Qt::ReplaceClip);
  paint_(painter);
  PaintWithCanvas(control_, painter);
  painter.translate(-left, -top);
}

bool GraphicPeer::HandleMouse(QMouseEvent* event) {
  return DeliverMouse(control_, event, QPoint(control_->Left(), control_->Top()), true, true,
                      leftPressed_);
}

TControl* GraphicChildAt(const TWinControl* host, QPoint point) {
  for (int i = host->ControlCount() - 1; i >= 0; --i) {
    TControl* child = host->Controls(i);
    const QRect place(child->Left(), child->Top(), child->Width(), child->Height());
    if (child->Visible() && child->EnabledInTree() && place.contains(point) && GraphicPeerOf(child))
      return child;
  }
  return nullptr;
}

void PaintGraphicChildren(const TWinControl* host, QPainter& painter, const QRect& area) {
  for (int i = 0; i < host->ControlCount(); ++i) {
    const TControl* child = host->Controls(i);
    // Bounds first: most children of a meter lie outside the area of one lamp.
    const QRect place(child->Left(), child->Top(), child->Width(), child->Height());
    if (!child->Visible() || !place.intersects(area)) continue;
    if (GraphicPeer* peer = GraphicPeerOf(child)) peer->PaintOn(painter);
  }
}
