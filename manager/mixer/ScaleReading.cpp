/*
 * Turns the printed numbers beside a control into a function from height to decibels. The labels
 * are read once and the returned function owns a copy of the marks, so it does not follow labels
 * moved later.
 */
#include "manager/mixer/ScaleReading.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "forms/stdctrls.h"

namespace {

// How far from its pair panel's right edge a scale may start.
constexpr int kScaleReach = 8;

// "+18", "0", "-10"; false for "dB".
bool NumberOf(const std::string& caption, double& number) {
  char* end = nullptr;
  // The whole caption has to be consumed; an empty one would pass that test and is ruled out
  // separately.
  number = std::strtod(caption.c_str(), &end);
  return !caption.empty() && end && *end == '\0';
}

}  // namespace

TScaleReading ScaleBeside(const TWinControl* strip, const TControl* pairPanel, const TControl* control) {
  const int right = pairPanel->Left() + pairPanel->Width();
  const int controlTop = pairPanel->Top() + control->Top();
  std::vector<std::pair<double, double>> marks;  // (height in control, dB), top first
  for (int i = 0; i < strip->ControlCount(); ++i) {
    const auto* label = dynamic_cast<const TLabel*>(strip->Controls(i));
    double db = 0;
    if (!label || std::abs(label->Left() - right) > kScaleReach || !NumberOf(label->Caption(), db)) continue;
    // Converts the label's middle from strip to control coordinates.
    marks.emplace_back(label->Top() + label->Height() / 2.0 - controlTop, db);
  }
  std::sort(marks.begin(), marks.end());
  return [marks](int y) {
    if (marks.empty()) return 0.0;
    if (y <= marks.front().first) return marks.front().second;
    for (size_t i = 1; i < marks.size(); ++i) {
      const auto& [y1, db1] = marks[i];
      if (y > y1) continue;
      const auto& [y0, db0] = marks[i - 1];
      // Marks (10, 0) and (30, -10) give -2.5 at y = 15. Here y0 < y <= y1, so the divisor is
      // never 0.
      return db0 + (db1 - db0) * (y - y0) / (y1 - y0);
    }
    return marks.back().second;
  };
}
