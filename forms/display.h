// Whether the toolkit can reach a display, asked before the application object is made: without
// one the toolkit would abort the program.
#pragma once
#include <optional>
#include <string>

// Nothing when a display can be reached (or the toolkit is told to draw without one); else one
// line that says why not.
std::optional<std::string> MissingDisplay();
