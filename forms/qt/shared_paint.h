// Drawing resources shared by every paint (one pen and one brush per colour), and the canvas's
// drawing on a Qt painter.
#pragma once
#include <QBrush>
#include <QPainter>
#include <QPen>

#include "forms/canvas.h"

const QPen& SharedPen(TColor color, int width = 1, TPenStyle style = psSolid);
const QBrush& SharedBrush(TColor color);

class QtCanvasTarget : public TCanvasTarget {
 public:
  explicit QtCanvasTarget(QPainter& painter) : painter_(painter) {}
  void FillRect(const TRect& rect, const TBrush& brush) override;
  void Rectangle(const TRect& rect, const TPen& pen, const TBrush& brush) override;
  void Line(TPoint from, TPoint to, const TPen& pen) override;

 private:
  void Use(const TPen& pen);
  QPainter& painter_;
};

// Runs the control's Paint, guarded, with its canvas drawing on the painter.
void PaintWithCanvas(TControl* control, QPainter& painter);
// The same with the canvas drawing through the given target.
void PaintWithCanvas(TControl* control, TCanvasTarget& target);
