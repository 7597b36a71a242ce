#include "manager/controls/FormutilClone.h"

#include <memory>
#include <vector>

#include "forms/extctrls.h"
#include "forms/forms.h"
#include "forms/sysutils.h"
#include "manager/controls/Class_b.h"
#include "manager/controls/audioctl32.h"

namespace {

// ---- the copy rules, one per class, each property in the order that keeps events quiet ----

void CopyCaptionAndFont(const TControl& from, TControl& to) {
  to.SetCaption(from.Caption());
  to.SetFont(*from.Font());
}

void CopyLabel(const TLabel& from, TLabel& to) {
  CopyCaptionAndFont(from, to);
  to.SetAlignment(from.Alignment());
  to.SetAutoSize(from.AutoSize());
  to.SetTransparent(from.Transparent());
}

void CopyButton(const TButton& from, TButton& to) {
  CopyCaptionAndFont(from, to);
  to.SetShowHint(from.ShowHint());
  to.SetHint(from.Hint());
  to.OnClick = from.OnClick;
  to.OnEnter = from.OnEnter;
  to.OnExit = from.OnExit;
}

void CopySpeedButton(const TSpeedButton& from, TSpeedButton& to, bool withVisible) {
  CopyCaptionAndFont(from, to);
  to.SetAllowAllUp(from.AllowAllUp());
  to.SetGroupIndex(from.GroupIndex());
  to.SetDown(from.Down());
  to.OnClick = from.OnClick;
  to.OnDblClick = from.OnDblClick;
  to.OnMouseDown = from.OnMouseDown;
  to.OnMouseUp = from.OnMouseUp;
  to.SetLayout(from.Layout());
  to.SetMargin(from.Margin());
  to.SetNumGlyphs(from.NumGlyphs());
  to.SetSpacing(from.Spacing());
  to.SetCursor(from.Cursor());
  to.SetShowHint(from.ShowHint());
  to.SetHint(from.Hint());
  if (withVisible) to.SetVisible(from.Visible());
  to.SetFlat(from.Flat());
}

void CopyExtSpeedButton(const TExtSpeedButton& from, TExtSpeedButton& to) {
  CopySpeedButton(from, to, false);
  to.OnDown = from.OnDown;
}

// Check boxes and radio buttons.
template <class T>
void CopyCheckable(const T& from, T& to) {
  CopyCaptionAndFont(from, to);
  to.SetChecked(from.Checked());
  to.OnClick = from.OnClick;
  to.OnEnter = from.OnEnter;
  to.OnExit = from.OnExit;
  to.OnMouseDown = from.OnMouseDown;
  to.OnMouseUp = from.OnMouseUp;
  to.SetShowHint(from.ShowHint());
  to.SetHint(from.Hint());
}

void CopySlider(const TSlider& from, TSlider& to) {
  to.SetBtnHeight(from.BtnHeight());
  to.SetBtnWidth(from.BtnWidth());
  to.SetMax(from.Max());
  to.SetMin(from.Min());
  to.SetMoveRestriction(from.MoveRestriction());
  to.SetNumber(from.Number());
  to.SetBtnHeight(from.BtnHeight());
  to.SetPosition(from.Position());
  to.OnChange = from.OnChange;
}

void CopyLevelMeter(const TLevelMeter& from, TLevelMeter& to) {
  to.SetNumLumisOrange(from.NumLumisOrange());
  to.SetNumLumisRed(from.NumLumisRed());
  to.SetLumiColor(from.LumiColor());
  to.SetLumiHeight(from.LumiHeight());
  to.SetTimerEnable(from.TimerEnable());
  to.SetTimerInterval(from.TimerInterval());
  to.SetOn(from.On());
  to.SetLevelMax(from.LevelMax());
  to.LevelMaxHold = from.LevelMaxHold;
  to.SetLevel(from.Level());
}

void CopyPanel(const TPanel& from, TPanel& to) {
  to.SetCaption(from.Caption());
  to.SetParentColor(from.ParentColor());
  to.SetFont(*from.Font());
  to.SetAlign(from.Align());
  to.SetBevelInner(from.BevelInner());
  to.SetBevelOuter(from.BevelOuter());
  to.SetBevelWidth(from.BevelWidth());
  to.SetDrawnByParent(from.DrawnByParent());
}

// The form library has no separate 3D look switch, so Ctl3D and ParentCtl3D have nothing to carry.
void CopyGroupBox(const TGroupBox& from, TGroupBox& to) {
  to.SetAlign(from.Align());
  CopyCaptionAndFont(from, to);
}

void CopyBevel(const TBevel& from, TBevel& to) {
  to.SetAlign(from.Align());
  to.SetShape(from.Shape());
  to.SetStyle(from.Style());
}

// ---- the table: the first row whose class the child is decides ----

// A copy not yet inserted: freed when the copying fails.
struct FreeControl {
  void operator()(TControl* control) const { control->Free(); }
};
using PendingCopy = std::unique_ptr<TControl, FreeControl>;

struct CloneRow {
  PendingCopy (*make)(TControl* child, TComponent* owner);
  bool container;
};

// Makes a New and copies into it from a child that is a From.
template <class From, class New, auto Copy>
PendingCopy Make(TControl* child, TComponent* owner) {
  auto* from = dynamic_cast<From*>(child);
  if (!from) return nullptr;
  auto* made = new New(owner);
  PendingCopy copy(made);  // a property may refuse its value
  Copy(*from, *made);
  return copy;
}

constexpr CloneRow kRows[] = {
    {Make<TLabel, TLabel, CopyLabel>, false},
    {Make<TButton, TButton, CopyButton>, false},
    {Make<TExtSpeedButton, TExtSpeedButton, CopyExtSpeedButton>, false},
    {Make<TSpeedButton, TSpeedButton,
          [](const TSpeedButton& f, TSpeedButton& t) { CopySpeedButton(f, t, true); }>,
     false},
    {Make<TCheckBox, TCheckBox, CopyCheckable<TCheckBox>>, false},
    {Make<TExtRadioButton, TExtRadioButton, CopyCheckable<TRadioButton>>, false},
    {Make<TRadioButton, TRadioButton, CopyCheckable<TRadioButton>>, false},
    {Make<TSlider, TSlider, CopySlider>, false},
    {Make<TLevelMeter, TLevelMeter, CopyLevelMeter>, false},
    {Make<TPanel, TPanel, CopyPanel>, true},
    {Make<TGroupBox, TGroupBox, CopyGroupBox>, true},
    {Make<TBevel, TBevel, CopyBevel>, false},
};

// A fader's knob sits among its fader's siblings, but a copied fader makes its own.
bool IsFaderKnob(const TControl* child) {
  auto* fader = dynamic_cast<const TSlider*>(child->Owner());
  return fader && fader->Knob() == child;
}

void CloneInto(TWinControl* source, TWinControl* destination, int xOffset, int yOffset,
               const TCloneEvent& callback, TComponent* owner);

// The copy of one child, with its own children when it is a container; null when the child is
// skipped or the callback drops the copy.
PendingCopy CloneChild(TControl* child, int xOffset, int yOffset, const TCloneEvent& callback,
                       TComponent* owner) {
  if (child->Name().empty() || IsFaderKnob(child)) return nullptr;
  const CloneRow* row = nullptr;
  PendingCopy copy;
  for (const CloneRow& candidate : kRows) {
    copy = candidate.make(child, owner);
    if (copy) {
      row = &candidate;
      break;
    }
  }
  if (!copy) {
    throw EComponentError("CloneComponents: Komponentenklasse von " + child->Name() +
                          " nicht implementiert.");
  }
  copy->SetLeft(child->Left() + xOffset);
  copy->SetTop(child->Top() + yOffset);
  copy->SetWidth(child->Width());
  copy->SetHeight(child->Height());
  copy->SetTag(child->Tag());
  if (callback) {
    TComponent* handed = copy.release();
    callback(handed);
    // A copy the callback dropped is the window's (or gone); it is not ours to free.
    copy.reset(dynamic_cast<TControl*>(handed));
    if (!copy) return nullptr;
  }
  auto* copiedContainer = dynamic_cast<TWinControl*>(copy.get());
  if (row->container && copiedContainer) {
    CloneInto(static_cast<TWinControl*>(child), copiedContainer, 0, 0, callback, owner);
  }
  return copy;
}

void CloneInto(TWinControl* source, TWinControl* destination, int xOffset, int yOffset,
               const TCloneEvent& callback, TComponent* owner) {
  std::vector<PendingCopy> copies;
  const int count = source->ControlCount();
  for (int i = 0; i < count; ++i) {
    Application->ProcessMessages();
    // A handler may have removed children meanwhile.
    if (i >= source->ControlCount()) break;
    if (PendingCopy copy = CloneChild(source->Controls(i), xOffset, yOffset, callback, owner)) {
      copies.push_back(std::move(copy));
    }
  }
  for (PendingCopy& copy : copies) {
    copy.release()->SetParent(destination);
    Application->ProcessMessages();
  }
}

}  // namespace

void CloneComponents(TWinControl* source, TWinControl* destination, int xOffset, int yOffset,
                     const TCloneEvent& callback) {
  if (!source || !destination) return;
  CloneInto(source, destination, xOffset, yOffset, callback, GetParentForm(source));
}
