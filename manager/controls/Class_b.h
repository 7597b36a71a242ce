// The bilingual controls: standard controls that carry a German and an English text. The German
// text is the one shown; the English one travels with the control and is never displayed.
#pragma once
#include <string>

#include "forms/buttons.h"
#include "forms/stdctrls.h"

// Adds CaptionEnglish and CaptionGerman to a standard control.
template <class Base>
class TBilingualCaption : public Base {
 public:
  using Base::Base;

  const std::string& CaptionEnglish() const { return captionEnglish_; }
  void SetCaptionEnglish(const std::string& text) { captionEnglish_ = text; }
  const std::string& CaptionGerman() const { return captionGerman_; }
  void SetCaptionGerman(const std::string& text) {
    captionGerman_ = text;
    this->SetCaption(text);
  }

 private:
  std::string captionEnglish_;
  std::string captionGerman_;
};

class TExtLabel : public TBilingualCaption<TLabel> {
 public:
  using TBilingualCaption::TBilingualCaption;
};

class TExtButton : public TBilingualCaption<TButton> {
 public:
  using TBilingualCaption::TBilingualCaption;
};

class TExtCheckBox : public TBilingualCaption<TCheckBox> {
 public:
  using TBilingualCaption::TBilingualCaption;
};

class TExtRadioButton : public TBilingualCaption<TRadioButton> {
 public:
  using TBilingualCaption::TBilingualCaption;
};

class TExtGroupBox : public TBilingualCaption<TGroupBox> {
 public:
  using TBilingualCaption::TBilingualCaption;
};

// A speed button with bilingual caption and tooltip, and OnDown, raised when the button goes
// from up to down: by a write of Down or by the user's click.
class TExtSpeedButton : public TSpeedButton {
 public:
  using TSpeedButton::TSpeedButton;

  TNotifyEvent OnDown;

  const std::string& HintEnglish() const { return hintEnglish_; }
  const std::string& HintGerman() const { return hintGerman_; }
  const std::string& CaptionEnglish() const { return captionEnglish_; }
  const std::string& CaptionGerman() const { return captionGerman_; }
  // Overridable in this order: HintGerman, HintEnglish, CaptionGerman, CaptionEnglish, Down.
  virtual void SetHintGerman(const std::string& text);
  virtual void SetHintEnglish(const std::string& text);
  virtual void SetCaptionGerman(const std::string& text);
  virtual void SetCaptionEnglish(const std::string& text);

  bool Down() const override;
  void SetDown(bool down) override;

  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  void DownAfter(bool wasDown);

  std::string hintEnglish_;
  std::string hintGerman_;
  std::string captionEnglish_;
  std::string captionGerman_;
};
