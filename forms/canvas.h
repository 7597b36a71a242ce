// Drawing on a control while it paints: a brush, a pen, filled rectangles, outlined rectangles and
// lines, in the control's client coordinates. Outside Paint the canvas draws nothing.
#pragma once
#include "forms/controls.h"
#include "forms/graphics.h"

// Where a canvas draws (library internal): the toolkit side, during one paint.
class TCanvasTarget {
 public:
  virtual ~TCanvasTarget() = default;
  virtual void FillRect(const TRect& rect, const TBrush& brush) = 0;
  // An outline drawn with the pen inside rect, the inside filled with the brush.
  virtual void Rectangle(const TRect& rect, const TPen& pen, const TBrush& brush) = 0;
  // A line from one point up to, but not including, the other.
  virtual void Line(TPoint from, TPoint to, const TPen& pen) = 0;
};

class TCanvas {
 public:
  TBrush* Brush() { return &brush_; }
  TPen* Pen() { return &pen_; }
  TPoint PenPos() const { return penPos_; }

  // Fills with the brush, without an outline.
  void FillRect(const TRect& rect);
  // Outlined with the pen, filled with the brush; right and bottom lie outside, as in GDI, so
  // that shapes that share an edge do not overlap.
  void Rectangle(int left, int top, int right, int bottom);
  void Rectangle(const TRect& rect) { Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom); }
  void MoveTo(int x, int y) { penPos_ = {x, y}; }
  // Draws with the pen up to, not including, the point, which becomes the pen position.
  void LineTo(int x, int y);

  // Library internals: the canvas draws on a target only between Begin and End.
  void Begin(TCanvasTarget* target) { target_ = target; }
  void End() { target_ = nullptr; }
  bool Drawing() const { return target_ != nullptr; }

 private:
  TBrush brush_;
  TPen pen_;
  TPoint penPos_;
  TCanvasTarget* target_ = nullptr;
};
