/*
 * Derives what assistive technology is told of a control, and carries out what it asks for. RoleOf
 * is the hub: a role the control states for itself wins, else its class decides, and the role in
 * turn settles whether the control is ignored, shows children and offers actions. ValueOf likewise
 * feeds the description and the read-only state. Nothing is cached here, so each answer reflects
 * the control at the time of the call. Changes go through RunGuarded.
 */
#include "forms/qt/accessible_control.h"

#include <cmath>

#include "forms/buttons.h"
#include "forms/comctrls.h"
#include "forms/extctrls.h"
#include "forms/forms.h"
#include "forms/guard.h"
#include "forms/stdctrls.h"

namespace accessible {

namespace {

// "&Fader" reads "Fader", "A && B" reads "A & B".
QString WithoutAccelerators(const std::string& caption) {
  // A mark is skipped and the character after it copied unexamined, so the second of two marks
  // survives. A lone mark at the very end has nothing to skip to and stays.
  QString text;
  const QString raw = QString::fromStdString(caption);
  for (int i = 0; i < raw.size(); ++i) {
    if (raw[i] == '&' && i + 1 < raw.size()) ++i;
    text += raw[i];
  }
  return text;
}

// A stated role outranks the class: a speed button in group 2 toggles while its role is Automatic,
// but not once it is stated to be a PushButton.
bool IsToggle(const TControl* control) {
  if (control->AccessibleRole() == TAccessibleRole::ToggleButton) return true;
  const auto* button = dynamic_cast<const TSpeedButton*>(control);
  return control->AccessibleRole() == TAccessibleRole::Automatic && button && button->GroupIndex() != 0;
}

QAccessible::Role RoleOfClass(const TControl* control) {
  if (const auto* form = dynamic_cast<const TForm*>(control))
    return form->BorderStyle() == bsDialog ? QAccessible::Dialog : QAccessible::Window;
  if (dynamic_cast<const TButton*>(control) || dynamic_cast<const TSpeedButton*>(control))
    return QAccessible::Button;
  if (dynamic_cast<const TCheckBox*>(control)) return QAccessible::CheckBox;
  if (dynamic_cast<const TRadioButton*>(control)) return QAccessible::RadioButton;
  if (dynamic_cast<const TGroupBox*>(control)) return QAccessible::Grouping;
  if (dynamic_cast<const TLabel*>(control)) return QAccessible::StaticText;
  if (dynamic_cast<const TTrackBar*>(control)) return QAccessible::Slider;
  if (dynamic_cast<const TProgressBar*>(control)) return QAccessible::ProgressBar;
  if (dynamic_cast<const TPageControl*>(control)) return QAccessible::PageTabList;
  // NoRole makes Ignored true, which keeps these decorations out of ShownChildren.
  if (dynamic_cast<const TBevel*>(control) || dynamic_cast<const TShape*>(control))
    return QAccessible::NoRole;
  return QAccessible::Pane;
}

// The label that the form's author tied to the control, in the same parent.
const TLabel* LabelOf(const TControl* control) {
  const TWinControl* parent = control->Parent();
  // A control without a parent skips the loop and has no label. If several labels point to the
  // control, the first in the parent's order wins.
  for (int i = 0; parent && i < parent->ControlCount(); ++i) {
    const auto* label = dynamic_cast<const TLabel*>(parent->Controls(i));
    if (label && label->FocusControl() == control) return label;
  }
  return nullptr;
}

}  // namespace

QAccessible::Role RoleOf(const TControl* control) {
  switch (control->AccessibleRole()) {
    case TAccessibleRole::Automatic: return RoleOfClass(control);
    case TAccessibleRole::Ignored: return QAccessible::NoRole;
    case TAccessibleRole::Pane: return QAccessible::Pane;
    case TAccessibleRole::StaticText: return QAccessible::StaticText;
    case TAccessibleRole::PushButton:
    case TAccessibleRole::ToggleButton: return QAccessible::Button;
    case TAccessibleRole::Slider: return QAccessible::Slider;
    // The toolkit has no level bar; a progress bar is what screen readers read as a gauge.
    case TAccessibleRole::LevelIndicator: return QAccessible::ProgressBar;
  }
  // Reached only by a value that no case names.
  return QAccessible::Pane;
}

bool Ignored(const TControl* control) { return RoleOf(control) == QAccessible::NoRole; }

bool ShowsChildren(const TControl* control) {
  switch (RoleOf(control)) {
    case QAccessible::Slider:
    case QAccessible::ProgressBar:
    case QAccessible::Button:
    // The children of an ignored control go with it; they are not handed up to its parent.
    case QAccessible::NoRole: return false;
    default: return true;
  }
}

std::vector<TControl*> ShownChildren(const TControl* control) {
  std::vector<TControl*> shown;
  const auto* parent = dynamic_cast<const TWinControl*>(control);
  if (!parent || !ShowsChildren(control)) return shown;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* child = parent->Controls(i);
    // A child's index in the tree is its place in this filtered list, so hiding one child shifts
    // those after it.
    if (child->Visible() && child->Peer() && !Ignored(child)) shown.push_back(child);
  }
  return shown;
}

QString NameOf(const TControl* control) {
  // A stated name is used as it is, ampersands included; only captions are stripped of marks.
  if (!control->AccessibleName().empty()) return QString::fromStdString(control->AccessibleName());
  if (!control->Caption().empty()) return WithoutAccelerators(control->Caption());
  if (const TLabel* label = LabelOf(control)) return WithoutAccelerators(label->Caption());
  return QString::fromStdString(control->Hint());
}

QString DescriptionOf(const TControl* control) {
  if (!control->Hint().empty()) return QString::fromStdString(control->Hint());
  // The bus of this toolkit carries no text of a value: a screen reader finds it here.
  TAccessibleValue value;
  return ValueOf(control, value) ? QString::fromStdString(value.text) : QString();
}

void AddState(const TControl* control, QAccessible::State& state) {
  // These two flags are only ever set, so what the caller's state already holds is kept.
  if (!control->EnabledInTree()) state.disabled = true;
  if (!control->Showing()) state.invisible = true;
  if (IsToggle(control)) {
    state.checkable = true;
    state.checked = static_cast<const TSpeedButton*>(control)->Down();
    state.pressed = state.checked;
  } else if (const auto* box = dynamic_cast<const TCheckBox*>(control)) {
    state.checkable = true;
    state.checked = box->State() == cbChecked;
    // A grayed box reports mixed and not checked.
    state.checkStateMixed = box->State() == cbGrayed;
  } else if (const auto* radio = dynamic_cast<const TRadioButton*>(control)) {
    state.checkable = true;
    state.checked = radio->Checked();
  }
  TAccessibleValue value;
  if (ValueOf(control, value) && !value.settable) state.readOnly = true;
}

bool ValueOf(const TControl* control, TAccessibleValue& value) {
  if (const auto* bar = dynamic_cast<const TTrackBar*>(control)) {
    // Filled by position: current, minimum, maximum, step, text, settable. A bar at 30 in 0 to 100
    // with line size 5 gives 30, 0, 100, 5, "30", true.
    value = {static_cast<double>(bar->Position()), static_cast<double>(bar->Min()),
             static_cast<double>(bar->Max()), static_cast<double>(bar->LineSize()),
             std::to_string(bar->Position()), true};
    return true;
  }
  if (const auto* bar = dynamic_cast<const TProgressBar*>(control)) {
    value = {static_cast<double>(bar->Position()), static_cast<double>(bar->Min()),
             static_cast<double>(bar->Max()), 1, std::to_string(bar->Position()), false};
    return true;
  }
  return control->AccessibleValue(value);
}

void SetValue(TControl* control, double value) {
  // A track bar holds whole positions, so 2.5 becomes 3 and -2.5 becomes -3; other controls get
  // the number unrounded.
  RunGuarded(control, [&] {
    if (auto* bar = dynamic_cast<TTrackBar*>(control))
      bar->SetPosition(static_cast<int>(std::lround(value)));
    else
      control->SetAccessibleValue(value);
  });
}

QStringList ActionsOf(const TControl* control) {
  // An empty list also makes DoAction refuse, so a disabled control can't be operated from here.
  if (!control->EnabledInTree()) return {};
  switch (RoleOf(control)) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
      return IsToggle(control) || RoleOf(control) != QAccessible::Button
                 ? QStringList{QAccessibleActionInterface::pressAction(),
                               QAccessibleActionInterface::toggleAction()}
                 : QStringList{QAccessibleActionInterface::pressAction()};
    default: return {};
  }
}

void DoAction(TControl* control, const QString& action) {
  // Checked again because the caller may run this from a timer, after the control was disabled or
  // changed its role.
  if (!ActionsOf(control).contains(action)) return;
  RunGuarded(control, [control] {
    // The class picks the step, not the action's name: press and toggle do the same thing.
    if (auto* button = dynamic_cast<TSpeedButton*>(control)) {
      // A press and a release over the button: its release is its click.
      button->MouseDown(mbLeft, ssLeft, 0, 0);
      button->MouseUp(mbLeft, 0, 0, 0);
    } else if (auto* box = dynamic_cast<TCheckBox*>(control)) {
      box->Toggle();
    } else if (auto* radio = dynamic_cast<TRadioButton*>(control)) {
      // Either action selects the radio button; neither clears it.
      radio->SetChecked(true);
    } else {
      control->Click();
    }
  });
}

}  // namespace accessible
