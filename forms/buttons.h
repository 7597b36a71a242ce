// Speed buttons: flat tool buttons that group by index and stay pressed.
#pragma once
#include "forms/controls.h"

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* owner);

  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int index);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool allow);
  // A button of group 0 never stays down; a down button whose group does not allow all up
  // stays down. Pressing one button raises the others of its group. Writing fires nothing.
  virtual bool Down() const { return down_; }
  virtual void SetDown(bool down) { ApplyDown(down); }
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);
  int Margin() const { return margin_; }
  void SetMargin(int margin);
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int count);

  // True while the mouse holds the button.
  bool Pressed() const { return pressed_; }

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  // A release over the button toggles a grouped button (following the rules of Down), then
  // fires OnClick.
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;
  void ApplyDown(bool down);

 private:
  void UpdateExclusive();
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool down_ = false;
  bool flat_ = false;
  TButtonLayout layout_ = blGlyphLeft;
  int margin_ = -1;
  int spacing_ = 4;
  int numGlyphs_ = 1;
  bool pressed_ = false;
};
