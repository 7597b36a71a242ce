/*
 * Runs a vertical fader and the lamp meters. In the fader each position, set or dragged, reaches
 * ApplyRelative as a fraction, from which it derives position and knob offset before raising
 * OnChange; during loading it does nothing, so SetUp applies the stored position afterwards. In
 * the meters a level passes the logarithmic scale, then the bar graph, then column_, which calls
 * back Switch for the lamps to change. Levels only raise the bar; WMMeterFall lowers it, one step
 * per message. column_ and lumis_ must agree on the number of lamps whenever a level or a fall
 * step arrives.
 */
#include "manager/controls/audioctl32.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "manager/controls/MathX.h"
#include "platform/kit/scoped_flag.h"
#include "platform/user/user.h"
#include "platform/winmm/timer.h"

// ---- TSlider ----

namespace {
constexpr int kTrackWidth = 4;
constexpr char kPositionRangeError[] = "Wert für Position liegt außerhalb von Min und Max";

// Whole dB, signed as the scales print them: "+10 dB", "0 dB", "-20 dB".
std::string DbText(double db) {
  // Rounded before the sign is chosen, so 0.4 and -0.4 both print as "0 dB" and 0.6 as "+1 dB".
  const long whole = std::lround(db);
  return (whole > 0 ? "+" : "") + std::to_string(whole) + " dB";
}

}  // namespace

TSlider::TSlider(TComponent* owner) : TPanel(owner) {
  knob_ = new TPanel(this);
  knob_->SetCaption("");
  knob_->SetBevelOuter(bvNone);
  knob_->SetBorderStyle(bsSingle);
  knob_->SetColor(clBtnFace);
  knob_->SetBounds(0, 0, btnWidth_, btnHeight_);
  knob_->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int y) { KnobPressed(y); };
  knob_->OnMouseMove = [this](TObject*, TShiftState, int, int y) { KnobMoved(y); };
  knob_->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { dragging_ = false; };
  // The fader speaks for its knob.
  knob_->SetAccessibleRole(TAccessibleRole::Ignored);

  groove_ = new TBevel(knob_);
  groove_->SetShape(bsTopLine);
  groove_->SetStyle(bsLowered);
  groove_->SetBounds(1, 0, 0, 2);
  groove_->SetParent(knob_);

  SetCaption("");
  SetBevelOuter(bvNone);
  SetBevelInner(bvLowered);
  SetColor(clBlack);
  SetBounds(Left(), Top(), kTrackWidth, 149);
  SetAccessibleRole(TAccessibleRole::Slider);
}

// The fraction and the knob keep their values from the old range until the next application. A
// position left outside the new range makes that application throw ERangeError, unless SetPosition
// clamps it first: position 0 after SetMin(10) with Max 100 gives -10 / 90.
void TSlider::SetMin(int value) {
  ApplyRelative(RelativeOf(position_, min_, max_));
  min_ = value;
}

void TSlider::SetMax(int value) {
  ApplyRelative(RelativeOf(position_, min_, max_));
  max_ = value;
}

void TSlider::SetPosition(int value) {
  if (value < min_) {
    value = min_;
  } else if (value > max_) {
    value = max_;
  }
  position_ = value;
  ApplyRelative(RelativeOf(position_, min_, max_));
}

void TSlider::SetBtnHeight(int value) {
  btnHeight_ = value;
  if (knob_) knob_->SetHeight(value);
  ComputeTravel();
  offset_ = Round(travel_ * relative_);
  PlaceKnobVertically();
  PlaceGroove();
}

void TSlider::SetBtnWidth(int value) {
  btnWidth_ = value;
  if (knob_) knob_->SetWidth(value);
  PlaceKnobHorizontally();
  PlaceGroove();
}

void TSlider::SetMoveRestriction(int value) {
  moveRestriction_ = value;
  ComputeTravel();
  offset_ = Round(travel_ * relative_);
  PlaceKnobVertically();
}

void TSlider::ApplyRelative(double relative) {
  if (Loading()) return;
  if (relative < 0.0 || relative > 1.0) throw ERangeError(kPositionRangeError);
  relative_ = relative;
  position_ = ValueAt(relative, min_, max_);
  // Taken from the fraction and not from the rounded position, so that a drag over a coarse range
  // does not jump: 73 of 141 pixels on 0..10 is position 5, yet the knob stays at 73 instead of
  // going to 70.
  offset_ = Round(travel_ * relative);
  PlaceKnobVertically();
  AccessibleValueChanged();
  if (OnChange) OnChange(this);
}

void TSlider::SetUp() {
  // Marked first: OnChange below may well lead to a paint.
  setUp_ = true;
  PlaceKnobHorizontally();
  if (knob_) knob_->SetParent(Parent());
  ComputeTravel();
  {
    const kit::ScopedFlag settingUp(settingUp_);  // lowered again also when the range error leaves
    ApplyRelative(RelativeOf(position_, min_, max_));
  }
  PlaceGroove();
}

void TSlider::ComputeTravel() {
  // A track shorter than both restrictions leaves the knob no way to go, rather than a
  // negative one.
  travel_ = std::max(0, Height() - 2 * moveRestriction_);
}

int TSlider::KnobLeft() const { return Left() + Width() / 2 - btnWidth_ / 2; }

// The knob's centre stays moveRestriction_ pixels inside both ends of the track. With height 149,
// knob height 14 and restriction 4 the travel is 141, so the knob's top lies 149 - 7 - 0 - 4 = 138
// below the track's top at Min and 149 - 7 - 141 - 4 = -3, just above it, at Max.
int TSlider::KnobTop() const {
  return Top() + Height() - btnHeight_ / 2 - offset_ - moveRestriction_;
}

void TSlider::PlaceKnobHorizontally() {
  if (knob_) knob_->SetLeft(KnobLeft());
}

void TSlider::PlaceKnobVertically() {
  if (knob_) knob_->SetTop(KnobTop());
}

void TSlider::PlaceGroove() {
  if (!knob_) return;
  groove_->SetBounds(1, (btnHeight_ - 4) / 2, std::max(0, btnWidth_ - 5), 2);
}

bool TSlider::AccessibleValue(TAccessibleValue& value) const {
  value = {static_cast<double>(position_), static_cast<double>(min_), static_cast<double>(max_), 1, "", true};
  if (gainLaw_) value.text = DbText(gainLaw_(position_));
  return true;
}

void TSlider::SetAccessibleValue(double value) { SetPosition(static_cast<int>(std::lround(value))); }

void TSlider::Paint() {
  TPanel::Paint();
  if (!setUp_) SetUp();
  PlaceKnobHorizontally();
  if (knob_ && knob_->Top() != KnobTop()) PlaceKnobVertically();
}

void TSlider::Loaded() {
  TPanel::Loaded();
  SetUp();
}

void TSlider::Resize() {
  if (Width() != kTrackWidth) SetWidth(kTrackWidth);
  ComputeTravel();
  // The fraction is kept, so the knob moves in proportion to the new height and OnChange is not
  // raised.
  offset_ = Round(travel_ * relative_);
  PlaceKnobVertically();
  TPanel::Resize();
}

void TSlider::Notification(TComponent* component, TOperation operation) {
  TPanel::Notification(component, operation);
  // The knob lives in the parent, which may destroy it before the fader.
  if (operation == opRemove && component == knob_) {
    knob_ = nullptr;
    // The groove is owned by the knob and goes with it.
    groove_ = nullptr;
  }
}

void TSlider::KnobPressed(int y) {
  dragging_ = true;
  anchor_ = y;
}

void TSlider::KnobMoved(int y) {
  if (!dragging_) return;
  // y counts from the knob's own top and the knob follows the mouse, so anchor_ stays as pressed.
  // Moving up lowers y but raises the offset: offset 70, pressed at 5 and now at 2, gives 73.
  offset_ = std::clamp(offset_ - (y - anchor_), 0, travel_);
  // Without travel the division would be by zero; the knob then stands for Min.
  ApplyRelative(travel_ == 0 ? 0.0 : static_cast<double>(offset_) / travel_);
}

// ---- TLumi ----

TLumi::TLumi(TComponent* owner) : TShape(owner) {
  SetBounds(Left(), Top(), 16, 6);
  Brush()->SetColor(colorOff_);
  Pen()->SetColor(clBlack);
}

void TLumi::SetOn(bool on) {
  if (Store(on)) Invalidate();
}

bool TLumi::Store(bool on) {
  if (on == on_) return false;
  Brush()->StoreColor(on ? colorOn_ : colorOff_);
  on_ = on;
  return true;
}

// ---- TBarGraph ----

TBarGraph::TBarGraph(TComponent* owner) : TPanel(owner), column_(*this) {
  SetCaption("");
  SetBevelOuter(bvLowered);
  // The resize that follows builds the lamps.
  SetBounds(Left(), Top(), 18, 164);
}

void TBarGraph::SetLevel(int level) {
  if (level > levelMax_) return;
  level_ = level;
  column_.Rise(column_.TargetOf(level, levelMax_));
}

void TBarGraph::SetLevelMax(int levelMax) { levelMax_ = levelMax; }

void TBarGraph::SetLumiHeight(int height) {
  DeleteLumis();
  lumiHeight_ = std::max(height, 2);
  CreateLumis();
}

void TBarGraph::SetOn(bool on) {
  // Both calls are virtual, so a meter sends its raw maximum through its own scale. Writing 0 does
  // not darken lit lamps.
  SetLevel(on ? LevelMax() : 0);
  on_ = on;
}

void TBarGraph::CreateLumis() {
  const int count = LampCount(Height(), lumiHeight_);
  lumis_.reserve(count);
  for (int i = 0; i < count; ++i) {
    auto* lumi = new TLumi(this);
    lumi->SetBounds(1, LampTop(Height(), lumiHeight_, i), Width() - 3, lumiHeight_);
    lumi->SetColorOn(lumiColor_);
    lumi->SetParent(this);
    lumis_.push_back(lumi);
  }
  // Told only once the lamps exist, because column_ calls Switch, which indexes lumis_.
  column_.SetCount(count);
}

void TBarGraph::DeleteLumis() {
  // The column drops to zero lamps and lumis_ is emptied before the first Free, so a call arriving
  // meanwhile finds no half-freed lamp.
  column_.SetCount(0);
  std::vector<TLumi*> doomed;
  doomed.swap(lumis_);
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) (*it)->Free();
}

void TBarGraph::Switch(int first, int last, bool on) {
  bool changed = false;
  // Store has to stand left of ||: on the right it would be skipped for the rest of the run after
  // the first change.
  for (int lamp = first; lamp <= last; ++lamp) changed = lumis_[lamp]->Store(on) || changed;
  if (!changed) return;
  // Lamp 0 is at the bottom: the run reaches from the top of its last lamp to the bottom of its
  // first. A switch changes the lamps' faces, not their outline, so only the run's inside is
  // repainted: the neighbours above and below, which share its outline rows, are not drawn again.
  const TLumi* bottom = lumis_[first];
  const TLumi* top = lumis_[last];
  InvalidateRect({bottom->Left() + 1, top->Top() + 1, bottom->Left() + bottom->Width() - 1,
                  bottom->Top() + bottom->Height() - 1});
}

void TBarGraph::PlaceLumis() {
  for (int i = 0; i < LumiCount(); ++i) {
    lumis_[i]->SetBounds(1, LampTop(Height(), lumiHeight_, i), Width() - 3, lumiHeight_);
  }
}

void TBarGraph::Loaded() {
  TPanel::Loaded();
  DeleteLumis();
  CreateLumis();
}

void TBarGraph::Resize() {
  if (LampCountFits(LumiCount(), Height(), lumiHeight_)) {
    PlaceLumis();
  } else {
    DeleteLumis();
    CreateLumis();
    // The rebuilt lamps are dark, and the level from before the resize is not written again: on_
    // decides between LevelMax and 0.
    SetOn(on_);
  }
  TPanel::Resize();
}

// ---- TLevelMeter ----

namespace {
TColor ZoneColor(TLampZone zone) {
  switch (zone) {
    case TLampZone::Red:
      return clRed;
    case TLampZone::Orange:
      // TColor keeps red in its lowest byte: this is red 255, green 128, blue 0.
      return 0x0080FF;
    case TLampZone::Green:
      break;
  }
  return clLime;
}

// Runs on the multimedia timer's thread, so it touches no control and only posts; the window's
// thread takes the step in WMMeterFall.
void PostFallTick(UINT timerId, UINT, DWORD_PTR window, DWORD_PTR, DWORD_PTR) {
  PostMessageA(static_cast<HWND>(window), WM_METER_FALL, timerId, 0);
}
}  // namespace

TLevelMeter::TLevelMeter(TComponent* owner) : TBarGraph(owner) {
  SetAccessibleRole(TAccessibleRole::LevelIndicator);
  // The base constructor built the lamps while CreateLumis was still the base's own, so they have
  // no zone colours yet.
  Colour();
  // The base compares levels after scaling, so its limit is the top of the scale; the next call
  // sets the raw limit and the divisor.
  TBarGraph::SetLevelMax(kMeterScaleMax);
  SetLevelMax(32767);
  factor_ = MeterScaleFactor();
  SetMessageHandler(WM_METER_FALL, [this](TMessage& message) { WMMeterFall(message); });
}

TLevelMeter::~TLevelMeter() { StopTimer(); }

void TLevelMeter::BeforeDestruction() {
  // Stopped before the teardown begins; the destructor's second stop then finds timerId_ 0 and
  // returns.
  StopTimer();
  TBarGraph::BeforeDestruction();
}

void TLevelMeter::SetLevel(int level) {
  rawLevel_ = level;
  TBarGraph::SetLevel(MeterScale(level, divisor_, factor_));
  // The hold is counted in fall steps: 2000 ms at 50 ms per tick gives 40. It follows the rise, so
  // that a new top can become the peak.
  column_.HoldPeak(LevelMaxHold / timerInterval_);
  AccessibleValueChanged();
}

void TLevelMeter::SetLevelMax(int levelMax) {
  rawLevelMax_ = levelMax;
  divisor_ = MeterScaleDivisor(levelMax);
}

void TLevelMeter::SetNumLumisRed(int count) {
  numRed_ = count;
  Colour();
}

void TLevelMeter::SetNumLumisOrange(int count) {
  numOrange_ = count;
  Colour();
}

void TLevelMeter::CreateLumis() {
  TBarGraph::CreateLumis();
  Colour();
}

void TLevelMeter::Colour() {
  for (int i = 0; i < LumiCount(); ++i) {
    Lumi(i)->SetColorOn(ZoneColor(ZoneOf(i, LumiCount(), numRed_, numOrange_)));
  }
}

void TLevelMeter::SetTimerEnable(bool enable) {
  // Without a parent only the flag is kept; the timer then starts with a later call here or to
  // SetTimerInterval.
  if (Parent()) {
    if (enable) {
      StartTimer();
    } else {
      StopTimer();
    }
  }
  timerEnable_ = enable;
}

void TLevelMeter::SetTimerInterval(WORD interval) {
  if (interval == 0) return;
  timerInterval_ = interval;
  // An enabled timer runs with the new period, also one that was enabled before its window.
  if (timerEnable_ && Parent()) {
    StopTimer();
    StartTimer();
  }
}

void TLevelMeter::StartTimer() {
  if (timerId_ != 0) return;
  // timeSetEvent returns 0 on failure, which reads as not running, so a later start tries again.
  timerId_ = timeSetEvent(timerInterval_, timerInterval_, PostFallTick,
                          static_cast<DWORD_PTR>(Handle()), TIME_PERIODIC);
}

void TLevelMeter::StopTimer() {
  if (timerId_ == 0) return;
  timeKillEvent(timerId_);
  timerId_ = 0;
}

void TLevelMeter::WMMeterFall(TMessage& message) {
  // A tick still queued from a timer that an interval change stopped carries the old id and is
  // dropped. With timerEnable_ off, a tick with whatever id counts.
  if (timerEnable_ && message.WParam != timerId_) return;
  message.Result = 1;
  column_.Fall();
  AccessibleValueChanged();
}

bool TLevelMeter::AccessibleValue(TAccessibleValue& value) const {
  if (!scaleReading_ || LumiCount() == 0) return false;
  // Top and peak outlive a rebuild of the lamps and may lie outside a shorter column, where Lumi
  // would throw.
  const auto lit = [this](int lamp) { return lamp >= 0 && lamp < LumiCount() && Lumi(lamp)->On(); };
  const auto read = [this](int lamp) {
    return scaleReading_(LampTop(Height(), LumiHeight(), lamp) + LumiHeight() / 2);
  };
  value.minimum = read(0);
  value.maximum = read(LumiCount() - 1);
  value.step = 0;
  value.settable = false;
  value.current = lit(LitTop()) ? read(LitTop()) : value.minimum;
  value.text = lit(LitTop()) ? DbText(value.current) : "kein Pegel";
  if (HoldLeft() > 0 && lit(PeakLumi())) value.text += ", Spitze " + DbText(read(PeakLumi()));
  return true;
}
