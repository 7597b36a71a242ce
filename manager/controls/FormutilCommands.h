// Command identifiers of the system-menu entries that stand for objects (a check box, the check
// panel, a window, the About box). Each object keeps its identifier while it lives; the
// identifiers are unique among living objects, multiples of 16 and below the system's own
// commands, so a handler may compare the command word with or without its low four bits.
#pragma once
#include "forms/classes.h"
#include "platform/wintypes.h"

// The object's identifier, given on first ask; 0 for no object.
UINT SystemMenuCommand(TComponent* object);
// The object that carries the command, or null when none does (any more).
TComponent* SystemMenuObject(WPARAM command);
// The identifier the object has been given, or 0 when it has none.
UINT FindSystemMenuCommand(const TComponent* object);
