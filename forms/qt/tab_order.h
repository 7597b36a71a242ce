// The order in which Tab walks a window's controls: as a person reads the window, top to bottom
// and left to right, each container's contents before the next container (strip by strip in
// the mixers), whatever the order in which the controls were made.
#pragma once

class QWidget;

// Gives the focus to the next (or previous) control of window that takes it by Tab, coming
// round at the ends; false when there is none.
bool MoveFocusInReadingOrder(QWidget* window, bool next);
