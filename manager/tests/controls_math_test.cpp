/*
 * Pins the arithmetic for meters and faders: rounding to int, linear mapping between a range and a
 * fraction, and a meter scale that is not linear.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "manager/controls/MathX.h"

namespace {

// 0.49999999999999994 is the largest double below one half. Adding 0.5 and flooring would turn it
// into 1, so the row rules that shortcut out.
TEST(MathXRound, HalvesGoToTheEvenNeighbourAndBadValuesStayInRange) {
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  const struct {
    double value;
    int expected;
  } cases[] = {
      {97.5, 98},  {70.5, 70},   {0.5, 0},         {1.5, 2},     {2.5, 2},
      {-0.5, 0},   {-1.5, -2},   {-2.5, -2},       {2.4999, 2},  {2.5001, 3},
      {-2.6, -3},  {0.49999999999999994, 0},       {1e300, kMax}, {-1e300, kMin},
      {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), kMax},
  };
  for (const auto& c : cases) EXPECT_EQ(Round(c.value), c.expected) << c.value;
}

// Offset 50 shows that the minimum goes in before the rounding: 31 + 0.5 * 133 = 97.5 gives 98,
// while rounding 66.5 first would end at 97.
TEST(MathXLinear, MixerFaderOffsetsGiveTheirPositions) {
  // Min 31, Max 164 over a travel of 100 pixels.
  const struct {
    int offset;
    int position;
  } cases[] = {{0, 31}, {1, 32}, {25, 64}, {50, 98}, {99, 163}, {100, 164}};
  for (const auto& c : cases) {
    EXPECT_EQ(ValueAt(c.offset / 100.0, 31, 164), c.position) << c.offset;
  }
}

TEST(MathXLinear, RelativeIsZeroForAnEmptyRange) {
  EXPECT_EQ(RelativeOf(50, 0, 100), 0.5);
  EXPECT_EQ(Round(141 * RelativeOf(50, 0, 100)), 70);
  // With equal bounds the division would be 0 / 0; a fraction of zero still maps back to the
  // bound.
  EXPECT_EQ(RelativeOf(7, 7, 7), 0.0);
  EXPECT_EQ(ValueAt(0.0, 7, 7), 7);
}

TEST(MathXMeterScale, MapsFullScaleToTheTopAndLeavesNonPositiveLevels) {
  const double divisor = MeterScaleDivisor(32767);
  const double factor = MeterScaleFactor();
  EXPECT_NEAR(factor, 361.14, 0.01);
  EXPECT_EQ(MeterScale(32767, divisor, factor), 511);
  // The scale is not capped at 511: above the maximum it keeps rising and reaches 512 at 32876.
  EXPECT_EQ(MeterScale(32875, divisor, factor), 511);
  EXPECT_EQ(MeterScale(32876, divisor, factor), 512);
  EXPECT_EQ(MeterScale(0, divisor, factor), 0);
  EXPECT_EQ(MeterScale(-40, divisor, factor), -40);
  // A zero maximum must not turn into an undefined conversion.
  EXPECT_EQ(MeterScale(10, MeterScaleDivisor(0), factor), std::numeric_limits<int>::max());
}

}  // namespace
