/*
 * Forwards drawing to the current target and drops it when there is none; LineTo moves the pen
 * position either way.
 */
#include "forms/canvas.h"

void TCanvas::FillRect(const TRect& rect) {
  if (target_ && brush_.Style() != bsClear) target_->FillRect(rect, brush_);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  if (target_) target_->Rectangle({left, top, right, bottom}, pen_, brush_);
}

void TCanvas::LineTo(int x, int y) {
  if (target_ && pen_.Style() != psClear) target_->Line(penPos_, {x, y}, pen_);
  penPos_ = {x, y};
}
