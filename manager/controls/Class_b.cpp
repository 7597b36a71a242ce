/*
 * Stores both languages' texts but passes only the German one to the base button, and turns
 * changes of the button's state into an event.
 */
#include "manager/controls/Class_b.h"

void TExtSpeedButton::SetHintEnglish(const std::string& text) { hintEnglish_ = text; }

void TExtSpeedButton::SetHintGerman(const std::string& text) {
  hintGerman_ = text;
  SetHint(text);
}

void TExtSpeedButton::SetCaptionEnglish(const std::string& text) { captionEnglish_ = text; }

void TExtSpeedButton::SetCaptionGerman(const std::string& text) {
  captionGerman_ = text;
  SetCaption(text);
}

bool TExtSpeedButton::Down() const { return TSpeedButton::Down(); }

void TExtSpeedButton::SetDown(bool down) {
  const bool wasDown = Down();
  TSpeedButton::SetDown(down);
  DownAfter(wasDown);
}

void TExtSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  const bool wasDown = Down();
  TSpeedButton::MouseUp(button, shift, x, y);
  DownAfter(wasDown);
}

// Callers read the old state before the base class acts, so setting a button that is already down
// raises nothing.
void TExtSpeedButton::DownAfter(bool wasDown) {
  if (Down() && !wasDown && OnDown) OnDown(this);
}
