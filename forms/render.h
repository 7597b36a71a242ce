// Rendering a form to an image file, for tests, documentation and the demo.
#pragma once
#include <string>

class TForm;

// Draws the form's client area at its design pixel size into a PNG file. The form need not be
// visible. Returns false when the file cannot be written.
bool RenderToPng(TForm* form, const std::string& path);
