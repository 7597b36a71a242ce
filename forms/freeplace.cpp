/*
 * Finds a position for a form inside the work area where it covers none of the program's other
 * visible, unminimized forms. FreePlace tries the current place, then spots beside and below each
 * other form, then the area's top left corner, and takes the first that fits. If none does, it
 * moves the form into the area and accepts an overlap.
 */
#include "forms/freeplace.h"

#include <algorithm>
#include <vector>

namespace {

TRect At(const TForm* form, int left, int top) {
  return {left, top, left + form->Width(), top + form->Height()};
}

bool Inside(const TRect& r, const TRect& area) {
  return r.Left >= area.Left && r.Top >= area.Top && r.Right <= area.Right && r.Bottom <= area.Bottom;
}

// Strict comparisons let windows touch: one ending at 100 does not overlap one starting at 100,
// which the candidates at another form's edge rely on.
bool Overlap(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The outer bounds of the program's other forms on the screen.
std::vector<TRect> OtherWindows(const TForm* form) {
  std::vector<TRect> shown;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    const TForm* other = Screen->Forms(i);
    if (other != form && other->Visible() && other->WindowState() != wsMinimized) shown.push_back(other->BoundsRect());
  }
  return shown;
}

// A form 2000 wide in an area from 0 to 1920 gives high = -80; raising it to low keeps std::clamp
// valid and pins the form to the left edge.
int IntoRange(int value, int low, int high) { return std::clamp(value, low, std::max(low, high)); }

}  // namespace

TPoint FreePlace(const TForm* form) {
  const TRect area = Screen->WorkAreaRect();
  const std::vector<TRect> others = OtherWindows(form);
  std::vector<TPoint> candidates = {{form->Left(), form->Top()}};
  for (const TRect& other : others) {
    candidates.push_back({other.Right, other.Top});
    candidates.push_back({other.Left, other.Bottom});
  }
  candidates.push_back({area.Left, area.Top});
  for (const TPoint& at : candidates) {
    const TRect r = At(form, at.X, at.Y);
    if (Inside(r, area) && std::none_of(others.begin(), others.end(), [&](const TRect& o) { return Overlap(r, o); }))
      return at;
  }
  return {IntoRange(form->Left(), area.Left, area.Right - form->Width()),
          IntoRange(form->Top(), area.Top, area.Bottom - form->Height())};
}
