// Rendering a form to an image file, for tests, documentation and the demo.
#pragma once
#include <string>
#include <vector>

class TForm;

// Draws the form's client area at its design pixel size into a PNG file. The form need not be
// visible. Returns false when the file cannot be written.
bool RenderToPng(TForm* form, const std::string& path);

// How a picture differs from another: the pixels that are not the same and the rectangle that
// holds them. A picture that cannot be read, or is of another size, differs everywhere.
struct TImageDifference {
  bool readable = true;
  bool sameSize = true;
  long pixels = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Compares two PNG files pixel for pixel; when they differ and diffPath is not empty, writes there
// the second picture faded, with every differing pixel in red.
TImageDifference ComparePngs(const std::string& path, const std::string& referencePath,
                             const std::string& diffPath);

// The captions of the form's buttons, check boxes, radio buttons and labels that are wider than
// the room their control gives them, measured in the look the form is drawn with; empty when
// every caption fits.
std::vector<std::string> ClippedCaptions(TForm* form);
