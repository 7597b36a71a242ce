/*
 * Keeps the down and pressed states of speed buttons and tells the peer of each change. A left
 * press sets pressed_, and the release toggles a grouped button through ApplyDown before it
 * clicks. A group is the buttons of one parent with the same non-zero index, found by walking the
 * parent's controls.
 */
#include "forms/buttons.h"

#include "forms/peer.h"

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 23, 22); }

void TSpeedButton::ApplyDown(bool down) {
  if (groupIndex_ == 0) down = false;
  if (down == down_) return;
  // An equal state has returned above, so this stops only the raising of a down button.
  if (down_ && !allowAllUp_) return;
  down_ = down;
  Changed(TPeerProp::Value);
  if (down) UpdateExclusive();
}

void TSpeedButton::UpdateExclusive() {
  TWinControl* parent = Parent();
  if (!parent || groupIndex_ == 0) return;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
    if (!other || other == this || other->groupIndex_ != groupIndex_) continue;
    if (down_ && other->down_) {
      // Written directly, because ApplyDown would refuse to raise a button whose group does not
      // allow all up.
      other->down_ = false;
      other->Changed(TPeerProp::Value);
    }
    // The rule belongs to the whole group, so the button that changed last passes its own on.
    other->allowAllUp_ = allowAllUp_;
  }
}

void TSpeedButton::SetGroupIndex(int index) {
  if (index == groupIndex_) return;
  groupIndex_ = index;
  UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool allow) {
  if (allow == allowAllUp_) return;
  allowAllUp_ = allow;
  UpdateExclusive();
}

void TSpeedButton::SetFlat(bool flat) {
  if (flat == flat_) return;
  flat_ = flat;
  Changed(TPeerProp::Look);
}

void TSpeedButton::SetLayout(TButtonLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Changed(TPeerProp::Look);
}

void TSpeedButton::SetMargin(int margin) {
  if (margin == margin_) return;
  margin_ = margin;
  Changed(TPeerProp::Look);
}

void TSpeedButton::SetSpacing(int spacing) {
  if (spacing == spacing_) return;
  spacing_ = spacing;
  Changed(TPeerProp::Look);
}

void TSpeedButton::SetNumGlyphs(int count) {
  if (count == numGlyphs_) return;
  numGlyphs_ = count;
  Changed(TPeerProp::Look);
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !EnabledInTree()) return;
  pressed_ = true;
  Changed(TPeerProp::Look);
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseUp(button, shift, x, y);
  if (button != mbLeft || !pressed_) return;
  pressed_ = false;
  Changed(TPeerProp::Look);
  const bool over = x >= 0 && y >= 0 && x < Width() && y < Height();
  if (!over) return;
  // Toggled before Click, so OnClick sees the new state. A down button that must stay down still
  // clicks.
  if (groupIndex_ != 0) ApplyDown(!down_);
  Click();
}
