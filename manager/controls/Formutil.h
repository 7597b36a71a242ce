// The form services of the manager's windows: copying controls, system-menu extras, stay on top,
// closing and freeing a window held in a variable, and placement in the registry.
#pragma once
#include <type_traits>

#include "forms/forms.h"
#include "manager/controls/FormutilClone.h"
#include "manager/controls/FormutilCommands.h"
#include "manager/controls/FormutilPlacement.h"
#include "manager/controls/FormutilSysMenu.h"

// Answers WM_GETMINMAXINFO (lParam: the MINMAXINFO) for a window held at one outer height whose
// outer width runs from minWidth to maxWidth; maximising puts it at the top left corner.
void HoldWindowHeight(TMessage& message, LONG minWidth, LONG maxWidth, LONG height);

// Moves the window into the topmost band or out of it, without moving, sizing or activating it.
void SetStayOnTop(TForm* form, bool on);

// If the variable holds a window: closes it, clears the variable and destroys the window (the
// variable is cleared first, so that nothing reached from the destruction finds it half gone).
template <class T>
void CloseAndFreeForm(T*& form) {
  static_assert(std::is_base_of_v<TForm, T>, "CloseAndFreeForm takes a window variable");
  if (!form) return;
  form->Close();
  FreeAndNil(form);
}
