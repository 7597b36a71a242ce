// Copying the named controls of a container, to build further strips of a mixer from the first.
#pragma once
#include <functional>

#include "forms/controls.h"

// Called with each new copy before it is inserted; may change it, rename it, or clear the
// reference to drop it (a dropped copy stays owned by the window and goes with it, unless the
// callback frees it itself).
using TCloneEvent = std::function<void(TComponent*& component)>;

// Copies the named direct children of source into destination, moved by the offsets; panels and
// group boxes are copied with their named children. The copies are owned by the window that
// holds source and have no names. They are inserted only after the walk, so source may be
// destination. Pending messages are handled before each child and after each insertion. A
// child of a class without a copy rule raises EComponentError, and nothing is inserted.
void CloneComponents(TWinControl* source, TWinControl* destination, int xOffset, int yOffset,
                     const TCloneEvent& callback = nullptr);
