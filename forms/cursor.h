// Where the mouse pointer is on the screen, shaped like the platform's GetCursorPos.
#pragma once
#include "platform/user/messages.h"

BOOL GetCursorPos(POINT* point);
