// Rendering a form to an image file, for tests, documentation and the demo.
#pragma once
#include <string>
#include <vector>

class TForm;

// Draws the form's client area at its design pixel size into a PNG file. The form need not be
// visible. Returns false when the file cannot be written.
bool RenderToPng(TForm* form, const std::string& path);

// The captions of the form's buttons, check boxes, radio buttons and labels that are wider than
// the room their control gives them, measured in the look the form is drawn with; empty when
// every caption fits.
std::vector<std::string> ClippedCaptions(TForm* form);
