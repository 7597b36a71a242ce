// Standard controls: label, push button, check box, radio button, group box, drop-down list, edit.
#pragma once
#include "forms/controls.h"

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner);
  // A caption needs no window: a label on a panel is drawn with it, under the panel's windowed
  // controls, and a lamp that changes beside it does not draw its text again.
  bool DrawnByParent() const override { return true; }

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wrap);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout layout);
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* control) { focusControl_ = control; }

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;
  void Loaded() override;
  void CaptionChanged() override;
  void FontChanged() override;

 private:
  void AdjustBounds();
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = true;
  bool transparent_ = false;
  bool wordWrap_ = false;
  TTextLayout layout_ = tlTop;
  TWinControl* focusControl_ = nullptr;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);

  bool Default() const { return default_; }
  void SetDefault(bool isDefault);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool cancel) { cancel_ = cancel; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }

  // Sets the form's modal result (when the button has one), then OnClick.
  void Click() override;
  bool TakesRightClick() const override { return true; }

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;

 private:
  bool default_ = false;
  bool cancel_ = false;
  TModalResult modalResult_ = mrNone;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* owner);

  // Writing a different state fires OnClick (not while loading).
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState state);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool allow) { allowGrayed_ = allow; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

  // The user's click: the next state in the cycle.
  void Toggle();
  bool TakesRightClick() const override { return true; }

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;

 private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TAlignment alignment_ = taRightJustify;
};

class TRadioButton : public TWinControl {
 public:
  explicit TRadioButton(TComponent* owner);

  // Checking clears the sibling radio buttons and fires OnClick (not while loading); clearing
  // fires nothing.
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool TakesRightClick() const override { return true; }

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;

 private:
  bool checked_ = false;
  TAlignment alignment_ = taRightJustify;
};

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* owner);
  TRect AlignRect() const override;

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);

  TStrings* Items() { return &items_; }
  const TStrings* Items() const { return &items_; }
  // Writing the index fires nothing; OnChange is the user's choice only.
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int count);

  TNotifyEvent OnChange;
  bool TakesRightClick() const override { return true; }
  // The user chose an entry.
  void UserSelect(int index);

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;

 private:
  TStrings items_;
  int itemIndex_ = -1;
  TComboBoxStyle style_ = csDropDown;
  int dropDownCount_ = 8;
};

class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* owner);

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  // Fires on every change of the text, by the user or by the program (not while loading).
  TNotifyEvent OnChange;
  bool TakesRightClick() const override { return true; }

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;
  void CaptionChanged() override;

 private:
  bool readOnly_ = false;
};
