// Reads a control's heights off the dB scale printed beside it, as a person does: each number
// label stands for its middle, heights between two labels lie on the straight line between
// them, and heights beyond the end labels read as those.
#pragma once
#include "forms/controls.h"
#include "manager/controls/audioctl32.h"

// The scale of the number labels in strip just right of pairPanel (a child of strip), for
// heights in the client area of control (a child of pairPanel).
TScaleReading ScaleBeside(const TWinControl* strip, const TControl* pairPanel, const TControl* control);
