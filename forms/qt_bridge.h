// Services of the toolkit side that the Qt-free library code calls (library internal).
#pragma once
#include <optional>
#include <string>

#include "forms/controls.h"

class TPopupMenu;

namespace qt_bridge {

// Creates the toolkit's application object once; true when it was created now.
bool StartToolkit();
// Handles the toolkit's pending events; with wait, first blocks until there is one.
void ProcessToolkitEvents(bool wait);
// Open while a platform message is handled: the repaints that controls ask for wait until
// FlushRepaints, so that a window paints once after all the messages that changed it.
class DeferringRepaints {
 public:
  DeferringRepaints();
  ~DeferringRepaints();
  DeferringRepaints(const DeferringRepaints&) = delete;
  DeferringRepaints& operator=(const DeferringRepaints&) = delete;
};
// Makes the repaints that waited; for when the platform's message queue is empty. The toolkit
// also makes them before its event loop waits, as for messages handled in a nested loop.
void FlushRepaints();
void ShowPopupMenu(TPopupMenu* menu, int x, int y);
void ClosePopupMenu(const TPopupMenu* menu);
bool PopupMenuOpen(const TPopupMenu* menu);
// Width and height of a text in a font, with "&" marking an accelerator.
TPoint TextExtent(const TFont& font, const std::string& text);
TRect ScreenRect();
// The screen without the desktop's own bars (a taskbar), where windows are placed.
TRect WorkArea();
// The frame widths (left, top, right, bottom) that the window manager will draw around the
// form's window, asked before it is shown; none without a window manager that tells.
std::optional<TRect> AskFrameExtents(HWND form);
void SetOverrideCursor(TCursor cursor);
// Pops up the form's own system menu (the entries of GetSystemMenu) at a screen position.
void ShowSystemMenu(HWND form, int x, int y);
// Hands the form's window to the window manager to be moved, or sized at its lower right corner,
// with the mouse or the arrow keys.
void StartWindowMoveOrSize(HWND form, bool size);
// The form whose window has the input focus, or null.
class TForm* FocusedForm();

}  // namespace qt_bridge
