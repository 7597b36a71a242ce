/*
 * Holds the state behind the standard controls and turns changes of it into peer updates and
 * events. Each setter here returns early when the value is unchanged, then stores it, then passes
 * the effect on through Changed with the kind of property, through a refit of a label's bounds, or
 * both. Storing comes first, so a handler run by Click or OnChange reads the new state. Check
 * boxes, radio buttons and edits fire no event while Loading().
 */
#include "forms/stdctrls.h"

#include <algorithm>

#include "forms/forms.h"
#include "forms/peer.h"
#include "forms/qt_bridge.h"

// ---- TLabel ----

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
}

void TLabel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed(TPeerProp::Look);
}

void TLabel::SetAutoSize(bool autoSize) {
  if (autoSize == autoSize_) return;
  autoSize_ = autoSize;
  AdjustBounds();
}

void TLabel::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  Changed(TPeerProp::Look);
}

// Turning wrapping off fits the label to its text again; turning it on leaves the bounds as they
// are, since AdjustBounds skips wrapped labels.
void TLabel::SetWordWrap(bool wrap) {
  if (wrap == wordWrap_) return;
  wordWrap_ = wrap;
  Changed(TPeerProp::Look);
  AdjustBounds();
}

void TLabel::SetLayout(TTextLayout layout) {
  if (layout == layout_) return;
  layout_ = layout;
  Changed(TPeerProp::Look);
}

// Makes up for the fits that AdjustBounds skipped while the label was loading.
void TLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TLabel::CaptionChanged() { AdjustBounds(); }

void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!autoSize_ || wordWrap_ || Loading()) return;
  // An empty caption is measured as one space, so the label keeps the height of a text line.
  const TPoint extent = qt_bridge::TextExtent(*Font(), Caption().empty() ? " " : Caption());
  int left = Left();
  // Keeps the right edge in place: at left 10 and width 65, a text 40 wide moves left to 35, and
  // the edge stays at 75.
  if (alignment_ == taRightJustify) left += Width() - extent.X;
  SetBounds(left, Top(), extent.X, extent.Y);
}

// ---- TButton ----

TButton::TButton(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 75, 25); }

void TButton::SetDefault(bool isDefault) {
  if (isDefault == default_) return;
  default_ = isDefault;
  Changed(TPeerProp::Look);
}

// The modal result is set before the base class fires OnClick, so the handler can still change it.
void TButton::Click() {
  if (modalResult_ != mrNone) {
    if (TForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  }
  TWinControl::Click();
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 97, 17); }

void TCheckBox::SetState(TCheckBoxState state) {
  if (state == state_) return;
  state_ = state;
  Changed(TPeerProp::Value);
  if (!Loading()) Click();
}

void TCheckBox::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed(TPeerProp::Look);
}

// With grayed allowed the cycle is unchecked, grayed, checked, unchecked. Without it, a grayed
// state set by the program still leads to checked.
void TCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 113, 17); }

void TRadioButton::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Changed(TPeerProp::Value);
  if (!checked) return;
  if (TWinControl* parent = Parent()) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i));
      // The call with false returns before this loop, so it neither recurses nor clicks. Click
      // comes after the loop, when the group has one checked button.
      if (sibling && sibling != this) sibling->SetChecked(false);
    }
  }
  if (!Loading()) Click();
}

void TRadioButton::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Changed(TPeerProp::Look);
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 185, 105); }

TRect TGroupBox::AlignRect() const {
  const int captionHeight = qt_bridge::TextExtent(*Font(), "0").Y;
  // The lower bounds keep a tiny box from giving an inverted rectangle. At 185 by 105 with a
  // caption 13 high the result is 2, 13, 183, 103.
  return {2, captionHeight, std::max(2, Width() - 2), std::max(captionHeight, Height() - 2)};
}

// ---- TComboBox ----

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
  items_.OnChange = [this] {
    // A list that shrank below the selected index loses its selection; the text is left alone.
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    Changed(TPeerProp::Items);
  };
}

void TComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= items_.Count()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  // An editable combo box keeps its typed text when the selection is cleared; a csDropDownList has
  // its text emptied.
  if (style_ == csDropDownList || index >= 0) SetText(index >= 0 ? items_[index] : "");
  Changed(TPeerProp::Value);
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed(TPeerProp::Look);
}

void TComboBox::SetDropDownCount(int count) {
  if (count == dropDownCount_) return;
  dropDownCount_ = count;
  Changed(TPeerProp::Look);
}

// OnChange fires even if the user picks the current entry again, where SetItemIndex returns early.
void TComboBox::UserSelect(int index) {
  SetItemIndex(index);
  if (OnChange) OnChange(this);
}

// ---- TEdit ----

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
}

void TEdit::SetReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  readOnly_ = readOnly;
  Changed(TPeerProp::Look);
}

void TEdit::CaptionChanged() {
  if (!Loading() && OnChange) OnChange(this);
}
