/*
 * Holds the setters of panels, bevels and shapes and computes the area a panel leaves for its
 * children. Each setter returns early on an unchanged value, else stores it and reports
 * TPeerProp::Look through Changed. Panel settings that alter the inset also call Realign, because
 * AlignRect is computed from them.
 */
#include "forms/extctrls.h"

#include <algorithm>

#include "forms/peer.h"

// ---- TPanel ----

TPanel::TPanel(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 185, 41); }

void TPanel::LookChanged() {
  Changed(TPeerProp::Look);
  Realign();
}

void TPanel::SetBevelInner(TBevelCut cut) {
  if (cut == bevelInner_) return;
  bevelInner_ = cut;
  LookChanged();
}

void TPanel::SetBevelOuter(TBevelCut cut) {
  if (cut == bevelOuter_) return;
  bevelOuter_ = cut;
  LookChanged();
}

void TPanel::SetBevelWidth(int width) {
  if (width == bevelWidth_) return;
  bevelWidth_ = width;
  LookChanged();
}

void TPanel::SetBorderWidth(int width) {
  if (width == borderWidth_) return;
  borderWidth_ = width;
  LookChanged();
}

void TPanel::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  LookChanged();
}

// Needs no Realign, since AlignRect does not depend on the alignment.
void TPanel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed(TPeerProp::Look);
}

// A default panel of 185 x 41 has only an outer bevel of width 1, so the result is {1, 1, 184,
// 40}. The max keeps right and bottom from falling below left and top in a tiny panel.
TRect TPanel::AlignRect() const {
  int inset = borderWidth_ + (borderStyle_ == bsSingle ? 1 : 0);
  if (bevelOuter_ != bvNone) inset += bevelWidth_;
  if (bevelInner_ != bvNone) inset += bevelWidth_;
  return {inset, inset, std::max(inset, Width() - inset), std::max(inset, Height() - inset)};
}

// ---- TBevel ----

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape shape) {
  if (shape == shape_) return;
  shape_ = shape;
  Changed(TPeerProp::Look);
}

void TBevel::SetStyle(TBevelStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed(TPeerProp::Look);
}

// ---- TShape ----

TShape::TShape(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 65);
  // Brush() and Pen() hand out the members themselves, so edits to them bypass TShape's setters
  // and are reported here.
  brush_.OnChange = [this] { Changed(TPeerProp::Look); };
  pen_.OnChange = [this] { Changed(TPeerProp::Look); };
}

void TShape::SetShape(TShapeType shape) {
  if (shape == shape_) return;
  shape_ = shape;
  Changed(TPeerProp::Look);
}
