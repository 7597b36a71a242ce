// Arithmetic shared by the controls: rounding as the controls' scales expect it, and the linear
// and logarithmic mappings of the fader and the level meter.
#pragma once
#include "forms/sysutils.h"

// Nearest integer, halves to the even neighbour (97.5 -> 98, 70.5 -> 70). Values beyond the
// integer range give its ends, and NaN gives 0, so a bad scale never leads to undefined casts.
int Round(double value);

// Where value lies between low and high, as a fraction (0 when the two are equal).
double RelativeOf(int value, int low, int high);
// The integer at fraction relative of the way from low to high.
int ValueAt(double relative, int low, int high);

// The level meter's logarithmic scale: 0..levelMax onto 0..scaleMax, so that
// result = scaleMax * log10(1 + 25 * level / levelMax) / log10(26), rounded. A level of 0 or
// below is returned unchanged.
inline constexpr int kMeterScaleMax = 511;
double MeterScaleDivisor(int levelMax);
double MeterScaleFactor();
int MeterScale(int level, double divisor, double factor);

// A value outside the range its scale allows.
class ERangeError : public Exception {
 public:
  using Exception::Exception;
};
