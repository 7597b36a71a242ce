// Whether the toolkit can reach a display, asked before the application object is made: without
// one the toolkit would abort the program.
#pragma once
#include <optional>
#include <string>

// Nothing when a display can be reached (or the toolkit is told to draw without one); else one
// line that says why not. The connection that found the display stays open until the toolkit
// has its own: a display server that resets when its last client leaves would refuse the
// toolkit for that moment.
std::optional<std::string> MissingDisplay();
// Closes the connection MissingDisplay kept; the toolkit calls it once it is connected.
void ReleaseDisplayProbe();
