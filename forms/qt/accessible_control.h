// What assistive technology reads of a control and may do with it: role, name, description,
// state, value and actions, from the control's class and from what it states of itself
// (forms/accessible.h). Shared by the controls with a widget and those drawn by their parent.
#pragma once
#include <QAccessible>
#include <QString>
#include <QStringList>
#include <vector>

#include "forms/controls.h"

namespace accessible {

QAccessible::Role RoleOf(const TControl* control);
// Parts of other controls and decorations, left out of the tree.
bool Ignored(const TControl* control);
// Whether the control's own children are shown: not those of a fader or a meter, which are
// its parts (a knob, lamps).
bool ShowsChildren(const TControl* control);
// The children that assistive technology sees, in their order.
std::vector<TControl*> ShownChildren(const TControl* control);
// The caption without accelerator marks, else the text of a label that names the control, else
// its hint; a name the program gave comes first.
QString NameOf(const TControl* control);
// The hint; for a control without one, the text of its value ("-10 dB").
QString DescriptionOf(const TControl* control);
// Adds what the control's class knows: checkable, checked, pressed, read-only value.
void AddState(const TControl* control, QAccessible::State& state);
bool ValueOf(const TControl* control, TAccessibleValue& value);
void SetValue(TControl* control, double value);
QStringList ActionsOf(const TControl* control);
// Runs an action as the user's click would, with the application's error box for exceptions.
void DoAction(TControl* control, const QString& action);

}  // namespace accessible
