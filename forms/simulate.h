// The user's hand, for tests: mouse and keyboard input delivered through the window system
// path of the toolkit, so that modality, enabling and focus apply as they would for a person.
#pragma once
#include <string>

#include "forms/controls.h"

class TForm;

// A click (press and release) at a point of the control's client area.
void SimulateClick(TControl* control, int x, int y, TMouseButton button = mbLeft);
void SimulateDoubleClick(TControl* control, int x, int y);
// Drags with the left button from one point of the control to another.
void SimulateDrag(TControl* control, int fromX, int fromY, int toX, int toY);

enum TSimKey { skReturn, skEscape, skSpace, skTab, skLeft, skRight, skUp, skDown, skPageUp, skPageDown, skHome, skEnd };
// A key press and release on the form's window (to its focused control), with Alt if asked.
void SimulateKey(TForm* form, TSimKey key, bool alt = false);
// Chooses the entry with this text in the popup menu that is open; false when none is open or
// it has no such entry. Without settle, only the click itself is handled, nothing it queued.
bool ChooseFromOpenMenu(const std::string& text, bool settle = true);
// The texts of the entries of the open popup menu ("-" for separators); empty when none is open.
std::string OpenMenuEntries();
// Resizes the form's window as dragging its border would.
void SimulateResize(TForm* form, int clientWidth, int clientHeight);
// Width and height of the control's toolkit widget (a form: its client area).
TPoint WidgetSize(TControl* control);
// Whether the control's toolkit widget is visible on the screen (all parents shown).
bool WidgetVisible(TControl* control);
// Whether the control's toolkit widget takes input (it and its parents enabled).
bool WidgetEnabled(TControl* control);
// The text the toolkit shows as the control's tooltip ("" when tooltips are off).
std::string WidgetToolTip(TControl* control);
// Whether the window shows the control as a full repaint would draw it now: false after a change
// whose repaint was missed or cut short. A control drawn by its parent is checked in the area of
// the widget that draws it.
bool ShownAsRepainted(TControl* control);
