/*
 * Carries out a control's canvas drawing on a QPainter, with pens and brushes from caches that
 * fill as colours come up. PaintWithCanvas wraps the painter in a QtCanvasTarget and hands it to
 * the control, whose drawing then arrives in FillRect, Rectangle and Line. The cached entries are
 * not removed, and an unordered_map does not move its elements, so the returned references stay
 * valid. The caches rely on painting staying on one thread.
 */
#include "forms/qt/shared_paint.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "forms/qt/qt_peer.h"

namespace {

Qt::PenStyle ToQPenStyle(TPenStyle style) {
  switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

// The colour takes the upper 32 bits, the width bits 8 to 23 and the style the low byte. The cast
// to 16 bits keeps a negative width from spilling into the colour.
std::uint64_t PenKey(TColor color, int width, TPenStyle style) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(color)) << 32 |
         static_cast<std::uint64_t>(static_cast<std::uint16_t>(width)) << 8 |
         static_cast<std::uint64_t>(style);
}

// GDI leaves out a line's last point; Qt draws it. One step back along the longer axis.
TPoint BeforeEnd(TPoint from, TPoint to) {
  const int dx = to.X - from.X;
  const int dy = to.Y - from.Y;
  // From (0, 0) to (10, 4) there are 10 steps, so the last point is (9, 3): 4 * 9 / 10 is 3 in
  // whole numbers.
  const int steps = std::max(std::abs(dx), std::abs(dy));
  return {from.X + dx * (steps - 1) / steps, from.Y + dy * (steps - 1) / steps};
}

}  // namespace

const QPen& SharedPen(TColor color, int width, TPenStyle style) {
  static std::unordered_map<std::uint64_t, QPen> pens;
  // One lookup serves both cases: a new key gets an empty pen and sets made, and the pen is then
  // filled in once.
  const auto [it, made] = pens.try_emplace(PenKey(color, width, style));
  if (made) {
    it->second = QPen(ToQColor(color), std::max(1, width), ToQPenStyle(style));
    // Qt's default join bevels the corners; a miter join keeps those of a wide outline square.
    it->second.setJoinStyle(Qt::MiterJoin);
  }
  return it->second;
}

const QBrush& SharedBrush(TColor color) {
  static std::unordered_map<TColor, QBrush> brushes;
  const auto [it, made] = brushes.try_emplace(color);
  if (made) it->second = QBrush(ToQColor(color));
  return it->second;
}

void QtCanvasTarget::Use(const TPen& pen) {
  painter_.setPen(SharedPen(pen.Color(), pen.Width(), pen.Style()));
}

void QtCanvasTarget::FillRect(const TRect& rect, const TBrush& brush) {
  painter_.fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()),
                    SharedBrush(brush.Color()));
}

void QtCanvasTarget::Rectangle(const TRect& rect, const TPen& pen, const TBrush& brush) {
  const int penWidth = pen.Style() == psClear ? 0 : std::max(1, pen.Width());
  if (penWidth == 0) {
    painter_.setPen(Qt::NoPen);
  } else {
    Use(pen);
  }
  if (brush.Style() == bsClear) {
    painter_.setBrush(Qt::NoBrush);
  } else {
    painter_.setBrush(SharedBrush(brush.Color()));
  }
  // The outline lies inside the rectangle, so that a wide pen does not grow the shape.
  const int inset = penWidth / 2;
  // For a 10 by 10 rectangle at 0, a pen of 3 gives an inset of 1 and a size of 7, and the outline
  // covers pixels 0 to 9. Without a pen the fill takes the full 10 by 10.
  painter_.drawRect(QRect(rect.Left + inset, rect.Top + inset, rect.Width() - penWidth,
                          rect.Height() - penWidth));
}

void QtCanvasTarget::Line(TPoint from, TPoint to, const TPen& pen) {
  // A line without length has only its last point, which is left out; BeforeEnd would also divide
  // by zero here.
  if (from.X == to.X && from.Y == to.Y) return;
  Use(pen);
  const TPoint last = BeforeEnd(from, to);
  painter_.drawLine(from.X, from.Y, last.X, last.Y);
}

void PaintWithCanvas(TControl* control, TCanvasTarget& target) { control->PaintOnCanvas(target); }

void PaintWithCanvas(TControl* control, QPainter& painter) {
  QtCanvasTarget target(painter);
  PaintWithCanvas(control, target);
}
