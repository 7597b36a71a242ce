// Answering a box on a virtual display with a key, as a person at the keyboard would.
#pragma once
#include <string>

namespace testsupport {

// Gives the window (an X window id) the focus and presses the key, again while the window stays
// shown: on a loaded machine a key sent just as a box maps is now and then lost. False when the
// window is still shown after three presses.
bool AnswerBox(const std::string& display, const std::string& window, const std::string& key);

}  // namespace testsupport
