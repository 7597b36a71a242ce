// Services of the toolkit side that the Qt-free library code calls (library internal).
#pragma once
#include <string>

#include "forms/controls.h"

class TPopupMenu;

namespace qt_bridge {

// Creates the toolkit's application object once; true when it was created now.
bool StartToolkit();
// Handles the toolkit's pending events; with wait, first blocks until there is one.
void ProcessToolkitEvents(bool wait);
void ShowPopupMenu(TPopupMenu* menu, int x, int y);
void ClosePopupMenu(const TPopupMenu* menu);
bool PopupMenuOpen(const TPopupMenu* menu);
// Width and height of a text in a font, with "&" marking an accelerator.
TPoint TextExtent(const TFont& font, const std::string& text);
TRect ScreenRect();
void SetOverrideCursor(TCursor cursor);
// Pops up the form's own system menu (the entries of GetSystemMenu) at a screen position.
void ShowSystemMenu(HWND form, int x, int y);
// Hands the form's window to the window manager to be moved, or sized at its lower right corner,
// with the mouse or the arrow keys.
void StartWindowMoveOrSize(HWND form, bool size);
// The form whose window has the input focus, or null.
class TForm* FocusedForm();

}  // namespace qt_bridge
