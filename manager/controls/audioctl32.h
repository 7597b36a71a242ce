// The mixers' own controls: the fader (TSlider) and the level meter with its lamps (TLumi,
// TBarGraph, TLevelMeter).
#pragma once
#include <functional>
#include <vector>

#include "forms/extctrls.h"
#include "forms/stdctrls.h"
#include "manager/controls/LampColumn.h"
#include "platform/wintypes.h"

// The dB that a scale beside a control gives a height of the control's client area (a meter's
// lamp), for assistive technology to read out.
using TScaleReading = std::function<double(int y)>;
// The dB that the card applies at a fader position.
using TGainLaw = std::function<double(int position)>;

// A vertical fader: a narrow track with a knob dragged by the mouse. The knob's height on the
// track maps linearly onto Position, Min at the bottom and Max at the top; every application
// of a position raises OnChange. The knob is a panel placed in the fader's parent, next to the
// track, so that it may reach past the track's edges.
class TSlider : public TPanel {
 public:
  explicit TSlider(TComponent* owner);

  int Min() const { return min_; }
  // Applies the position with the old bounds, then stores the new bound.
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  int Position() const { return position_; }
  // Clamps to Min..Max and applies it, raising OnChange even when nothing changed.
  void SetPosition(int value);
  int BtnHeight() const { return btnHeight_; }
  void SetBtnHeight(int value);
  int BtnWidth() const { return btnWidth_; }
  void SetBtnWidth(int value);
  int MoveRestriction() const { return moveRestriction_; }
  void SetMoveRestriction(int value);

  // Free for the owner; the fader does not use them.
  int Number() const { return number_; }
  void SetNumber(int number) { number_ = number; }
  TCheckBox* LinkCheck() const { return linkCheck_; }
  void SetLinkCheck(TCheckBox* box) { linkCheck_ = box; }

  TNotifyEvent OnChange;

  // For assistive technology: the position, and the gain the card applies there when the law is
  // given; a value set goes the way of a drag.
  void SetGainLaw(TGainLaw law) { gainLaw_ = std::move(law); }
  bool AccessibleValue(TAccessibleValue& value) const override;
  void SetAccessibleValue(double value) override;

  // The position as a fraction of the way from bottom to top.
  double Relative() const { return relative_; }
  // Pixels through which the knob's centre moves, and its distance above its lowest place.
  int Travel() const { return travel_; }
  int Offset() const { return offset_; }
  TPanel* Knob() const { return knob_; }
  bool IsSetUp() const { return setUp_; }
  // True while the set-up applies the position: the OnChange it raises shows a value, it is no
  // change of the user's.
  bool SettingUp() const { return settingUp_; }

  // Places the knob in the parent on first paint when the fader was made by program code, and
  // brings a moved fader's knob along.
  void Paint() override;

 protected:
  void Loaded() override;
  void Resize() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void ApplyRelative(double relative);
  void SetUp();
  void ComputeTravel();
  int KnobLeft() const;
  int KnobTop() const;
  void PlaceKnobHorizontally();
  void PlaceKnobVertically();
  void PlaceGroove();
  void KnobPressed(int y);
  void KnobMoved(int y);

  TPanel* knob_ = nullptr;
  TBevel* groove_ = nullptr;
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int btnHeight_ = 14;
  int btnWidth_ = 24;
  int moveRestriction_ = 4;
  int number_ = 0;
  TCheckBox* linkCheck_ = nullptr;
  double relative_ = 0.0;
  int travel_ = 0;
  int offset_ = 0;
  bool dragging_ = false;
  int anchor_ = 0;
  bool setUp_ = false;
  bool settingUp_ = false;
  TGainLaw gainLaw_;
};

// One lamp: a rectangle with a black outline, filled with ColorOn while lit and ColorOff while
// dark. A new colour shows at the next change of the lamp's state. Its parent draws it, so a
// whole column costs one window, and a switch repaints the lamp's rectangle only.
class TLumi : public TShape {
 public:
  explicit TLumi(TComponent* owner);
  bool DrawnByParent() const override { return true; }

  TColor ColorOn() const { return colorOn_; }
  void SetColorOn(TColor color) { colorOn_ = color; }
  TColor ColorOff() const { return colorOff_; }
  void SetColorOff(TColor color) { colorOff_ = color; }
  // The lamp's _On: a write that changes it refills the lamp, nothing else repaints it.
  bool On() const { return on_; }
  void SetOn(bool on);

 private:
  friend class TBarGraph;
  // Stores the state without a repaint, for a bar graph that repaints its switched lamps
  // together; whether it changed.
  bool Store(bool on);

  TColor colorOn_ = clLime;
  TColor colorOff_ = clGray;
  bool on_ = false;
};

// A lowered panel filled with a column of lamps, index 0 at the bottom, lit up to a level. A
// level write never darkens a lamp. A panel under it draws it with its lamps, so that the lamps
// changed in many meters repaint together.
class TBarGraph : public TPanel, private TLampColumn::Lamps {
 public:
  explicit TBarGraph(TComponent* owner);
  bool DrawnByParent() const override { return true; }

  int Level() const { return level_; }
  // A level above LevelMax is ignored.
  virtual void SetLevel(int level);
  virtual void SetLevelMax(int levelMax);
  virtual int LevelMax() const { return levelMax_; }
  int LumiHeight() const { return lumiHeight_; }
  // Heights below 2 are taken as 2 (lamps overlap by one pixel).
  void SetLumiHeight(int height);
  TColor LumiColor() const { return lumiColor_; }
  void SetLumiColor(TColor color) { lumiColor_ = color; }
  // The bar graph's _On: true lights the column as for LevelMax, false writes level 0.
  bool On() const { return on_; }
  void SetOn(bool on);

  int LumiCount() const { return static_cast<int>(lumis_.size()); }
  TLumi* Lumi(int index) const { return lumis_.at(index); }
  // Index of the highest lamp lit by a level.
  int LitTop() const { return column_.Top(); }

 protected:
  virtual void CreateLumis();
  virtual void DeleteLumis();
  void Loaded() override;
  void Resize() override;

  TLampColumn column_;

 private:
  // A run of lamps switched: stored, and repainted as one rectangle.
  void Switch(int first, int last, bool on) override;
  void PlaceLumis();

  std::vector<TLumi*> lumis_;
  int level_ = 0;
  int levelMax_ = 65535;
  int lumiHeight_ = 6;
  TColor lumiColor_ = clLime;
  bool on_ = false;
};

// The mixers' peak meter: a bar graph on a logarithmic scale with red, orange and green zones,
// a bar that rises at once and falls one lamp per tick (message WM_METER_FALL, from the meter's
// own multimedia timer or from its window), and a peak lamp held for LevelMaxHold ms.
class TLevelMeter : public TBarGraph {
 public:
  explicit TLevelMeter(TComponent* owner);
  ~TLevelMeter() override;

  // The raw level last written (0..LevelMax); the bar graph underneath holds it after the scale.
  int Level() const { return rawLevel_; }
  void SetLevel(int level) override;
  void SetLevelMax(int levelMax) override;
  int LevelMax() const override { return rawLevelMax_; }

  int NumLumisRed() const { return numRed_; }
  void SetNumLumisRed(int count);
  int NumLumisOrange() const { return numOrange_; }
  void SetNumLumisOrange(int count);

  bool TimerEnable() const { return timerEnable_; }
  // Runs the meter's own tick timer; only started when the meter sits on a window.
  void SetTimerEnable(bool enable);
  WORD TimerInterval() const { return timerInterval_; }
  // Milliseconds per tick; 0 is refused (it would divide the hold time by zero). An enabled
  // timer on a window (re)starts with the new period.
  void SetTimerInterval(WORD interval);
  WORD LevelMaxHold = 2000;

  // One fall step. With the own timer on, only its ticks (wParam = its id) are taken; a step
  // taken sets the result to 1. The mixers hand their own fall tick to each meter here.
  void WMMeterFall(TMessage& message);

  UINT TimerId() const { return timerId_; }
  int PeakLumi() const { return column_.Peak(); }
  int HoldLeft() const { return column_.HoldLeft(); }

  // For assistive technology: the lit top and the held peak, read in dB off the scale beside
  // the meter.
  void SetScaleReading(TScaleReading reading) { scaleReading_ = std::move(reading); }
  bool AccessibleValue(TAccessibleValue& value) const override;

 protected:
  void CreateLumis() override;
  void BeforeDestruction() override;

 private:
  void Colour();
  void StartTimer();
  void StopTimer();

  int rawLevel_ = 0;
  int rawLevelMax_ = 32767;
  double divisor_ = 0.0;
  double factor_ = 0.0;
  int numRed_ = 2;
  int numOrange_ = 10;
  bool timerEnable_ = false;
  WORD timerInterval_ = 50;
  UINT timerId_ = 0;
  TScaleReading scaleReading_;
};
