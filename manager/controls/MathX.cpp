/*
 * Maps values to fractions, positions and meter scale steps, with each conversion from double to
 * int going through Round.
 */
#include "manager/controls/MathX.h"

#include <cmath>
#include <limits>

int Round(double value) {
  if (std::isnan(value)) return 0;
  constexpr double lowest = std::numeric_limits<int>::min();
  constexpr double highest = std::numeric_limits<int>::max();
  if (value <= lowest) return std::numeric_limits<int>::min();
  if (value >= highest) return std::numeric_limits<int>::max();
  // The fraction is exact in binary, so "exactly half way" is a plain comparison.
  if (std::fabs(value - std::trunc(value)) == 0.5) {
    // Halving turns the tie into a fraction of .25 or .75: 97.5 becomes 48.75, rounds to 49 and
    // doubles to 98.
    return static_cast<int>(2.0 * std::round(value / 2.0));
  }
  return static_cast<int>(std::round(value));
}

double RelativeOf(int value, int low, int high) {
  if (high == low) return 0.0;
  // Both differences are taken in double, since high - low can exceed the int range.
  return (static_cast<double>(value) - low) / (static_cast<double>(high) - low);
}

int ValueAt(double relative, int low, int high) {
  return Round((static_cast<double>(high) - low) * relative + low);
}

double MeterScaleDivisor(int levelMax) { return levelMax / 25.0; }

double MeterScaleFactor() { return kMeterScaleMax / std::log10(26.0); }

int MeterScale(int level, double divisor, double factor) {
  if (level <= 0) return level;
  // At half of levelMax this is log10(13.5) * factor, rounded to 408 of 511.
  return Round(std::log10(level / divisor + 1.0) * factor);
}
