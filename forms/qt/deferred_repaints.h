// Repaints that controls drawn by their parent ask for while a platform message is handled wait
// until the message queue is empty, as a window's paint message does: then each widget paints
// once, at once, the rectangles gathered for it. Asking the toolkit for each rectangle as it came
// cost its bookkeeping per rectangle and a wake-up of the event loop for the paint that followed.
#pragma once
#include <QRect>

class QWidget;

// Gathers area (widget coordinates) for a later repaint of widget while a platform message is
// being handled; false otherwise, and the caller asks the toolkit itself.
bool DeferRepaint(QWidget* widget, const QRect& area);
