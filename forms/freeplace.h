// Where a window goes that has no place of its own: clear of the program's other windows.
#pragma once
#include "forms/forms.h"

// The top left corner at which the form, at its size, lies wholly in the screen's work area and
// hides none of the program's other shown forms: its own place when that does, else the first
// such place right of or below one of them (in the order they were made), else the work area's
// corner. Without such a place: its own place, moved into the work area as far as its size lets.
TPoint FreePlace(const TForm* form);
