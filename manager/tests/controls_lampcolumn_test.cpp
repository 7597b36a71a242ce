#include <gtest/gtest.h>

#include <vector>

#include "manager/controls/LampColumn.h"
#include "manager/controls/MathX.h"

namespace {

// A column whose lamps are plain flags; counts every switch that changes a lamp, and the runs
// of lamps it is told.
struct Column : TLampColumn::Lamps {
  explicit Column(int count) : lamps(count, false), column(*this) { column.SetCount(count); }
  void Switch(int first, int last, bool on) override {
    ASSERT_LE(first, last);
    ++runs;
    for (int lamp = first; lamp <= last; ++lamp) {
      if (lamps.at(lamp) != on) ++changes;
      lamps.at(lamp) = on;
    }
  }
  // The meter's path: raw level through the logarithmic scale onto the column.
  void Level(int raw, int holdTicks = 40) {
    const int scaled = MeterScale(raw, MeterScaleDivisor(32767), MeterScaleFactor());
    if (scaled <= kMeterScaleMax) column.Rise(column.TargetOf(scaled, kMeterScaleMax));
    column.HoldPeak(holdTicks);
  }
  int Lit() const {
    int lit = 0;
    for (bool on : lamps) lit += on;
    return lit;
  }
  std::vector<bool> lamps;
  int changes = 0;
  int runs = 0;
  TLampColumn column;
};

TEST(LampLayout, CountsTopsAndFit) {
  EXPECT_EQ(LampCount(164, 6), 32);
  EXPECT_EQ(LampCount(163, 5), 40);
  EXPECT_EQ(LampCount(164, 1), 164);  // a height of 1 is taken as 2
  EXPECT_EQ(LampCount(-3, 6), 0);
  EXPECT_EQ(LampTop(164, 6, 0), 156);
  EXPECT_EQ(LampTop(164, 6, 31), 1);
  EXPECT_EQ(LampTop(163, 5, 39), 0);
  // 32 lamps of pitch 5 need 162..166 pixels.
  EXPECT_FALSE(LampCountFits(32, 161, 6));
  EXPECT_TRUE(LampCountFits(32, 162, 6));
  EXPECT_TRUE(LampCountFits(32, 166, 6));
  EXPECT_FALSE(LampCountFits(32, 167, 6));
}

TEST(LampZones, DefaultAndMixerMetersAndOversizedZones) {
  const struct {
    int count, red, orange;
    int firstOrange, firstRed;
  } cases[] = {
      {32, 2, 10, 20, 30},  // defaults
      {40, 1, 12, 27, 39},  // the mixers' meters
      {5, 3, 10, 0, 2},     // zones larger than the column stop at lamp 0
      {5, 9, 9, 5, 0},
      {5, -1, -1, 5, 5},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < c.count; ++i) {
      const TLampZone expected = i >= c.firstRed      ? TLampZone::Red
                                 : i >= c.firstOrange ? TLampZone::Orange
                                                      : TLampZone::Green;
      EXPECT_EQ(ZoneOf(i, c.count, c.red, c.orange), expected)
          << c.count << " lamps, lamp " << i;
    }
  }
}

TEST(LampColumnScale, LowestRawLevelOfEachTopLamp) {
  const struct {
    int count, lamp, lowest;
  } cases[] = {
      {32, 1, 73},     {32, 6, 1024},   {32, 16, 5373},  {32, 21, 9963},  {32, 26, 17827},
      {32, 30, 27839}, {32, 31, 30970}, {40, 1, 56},     {40, 10, 1589},  {40, 20, 5373},
      {40, 27, 10705}, {40, 30, 14097}, {40, 38, 28783}, {40, 39, 31384},
  };
  for (const auto& c : cases) {
    Column at(c.count), below(c.count);
    at.Level(c.lowest);
    below.Level(c.lowest - 1);
    EXPECT_EQ(at.column.Top(), c.lamp) << c.count << " lamps, level " << c.lowest;
    EXPECT_EQ(at.Lit(), c.lamp + 1);
    EXPECT_LT(below.column.Top(), c.lamp) << c.count << " lamps, level " << c.lowest - 1;
  }
}

TEST(LampColumnScale, NothingLightsForZeroNegativeLamp0AndAboveScale) {
  for (int raw : {0, -1, -32768, 72, 32876, 100000}) {
    Column c(32);
    c.Level(raw);
    EXPECT_EQ(c.Lit(), 0) << raw;
    EXPECT_EQ(c.column.Top(), 0) << raw;
  }
}

TEST(LampColumnLevel, ALowerLevelDarkensNothingButRestartsTheHoldAtThePeak) {
  Column c(32);
  c.Level(32767);
  c.column.Fall();  // before this step the top is at the peak
  ASSERT_EQ(c.column.HoldLeft(), 39);
  c.changes = 0;
  c.Level(1024);
  EXPECT_EQ(c.changes, 0);
  EXPECT_EQ(c.column.Top(), 30);
  // The top fell below the peak: a lower level does not restart the hold.
  EXPECT_EQ(c.column.HoldLeft(), 39);

  Column d(32);
  d.Level(32767);
  for (int i = 0; i < 10; ++i) d.Level(5373);  // each write finds the top at the peak
  EXPECT_EQ(d.column.HoldLeft(), 40);
  EXPECT_EQ(d.changes, 32);
  // A level above the scale changes no lamp but still restarts the hold with the top unchanged.
  Column e(32);
  e.Level(32767);
  e.column.Fall();
  e.column.Fall();
  e.changes = 0;
  e.Level(40000);
  EXPECT_EQ(e.changes, 0);
  EXPECT_EQ(e.column.HoldLeft(), 38);  // the top is below the peak: no restart
}

// The owner repaints each run it is told at once: a rise is one run, a fall step one lamp, and
// the step that ends the hold two.
TEST(LampColumnRuns, ARiseIsOneRunAndAFallStepOneLampOrTwoWhenTheHoldEnds) {
  Column c(32);
  c.Level(16000, 2);
  EXPECT_EQ(c.runs, 1);
  EXPECT_GT(c.Lit(), 1);
  c.runs = 0;
  c.column.Fall();
  EXPECT_EQ(c.runs, 1);
  c.runs = 0;
  c.column.Fall();
  EXPECT_EQ(c.runs, 2);
  EXPECT_EQ(c.column.Peak(), 0);
}

TEST(LampColumnFall, FullScaleOn32LampsFallsOneLampPerTickAndDropsThePeakAtTick40) {
  Column c(32);
  c.Level(32767);
  ASSERT_EQ(c.Lit(), 32);
  std::vector<std::vector<bool>> after;
  for (int tick = 1; tick <= 41; ++tick) {
    c.column.Fall();
    after.push_back(c.lamps);
  }
  EXPECT_FALSE(after[0][30]);  // tick 1 darkens lamp 30, the peak stays
  EXPECT_TRUE(after[0][31]);
  EXPECT_EQ(after[1], after[0]);  // tick 2: nothing visible
  for (int tick = 3; tick <= 32; ++tick) {
    const int lamp = 32 - tick;
    EXPECT_TRUE(after[tick - 2][lamp]) << tick;
    EXPECT_FALSE(after[tick - 1][lamp]) << tick;
  }
  EXPECT_TRUE(after[38][31]);  // still held at tick 39
  EXPECT_FALSE(after[39][31]);
  EXPECT_EQ(c.column.Peak(), 0);
  for (bool on : after[39]) EXPECT_FALSE(on);
}

TEST(LampColumnFall, HoldRestartKeepsThePeakLitLonger) {
  Column c(32);
  c.Level(32767);
  for (int tick = 0; tick < 30; ++tick) c.column.Fall();
  c.Level(32767);  // back to full scale: peak held again for 40 steps
  for (int tick = 0; tick < 39; ++tick) c.column.Fall();
  EXPECT_TRUE(c.lamps[31]);
  c.column.Fall();
  EXPECT_FALSE(c.lamps[31]);
}

TEST(LampColumnRebuild, FewerLampsKeepTheStateAndSwitchNothingOutside) {
  Column c(40);
  c.Level(32767);
  ASSERT_EQ(c.column.Top(), 39);
  c.lamps.assign(10, false);
  c.column.SetCount(10);
  for (int tick = 0; tick < 45; ++tick) c.column.Fall();  // .at() would throw outside
  EXPECT_EQ(c.column.Top(), 0);
  EXPECT_EQ(c.column.Peak(), 0);
  Column empty(0);
  empty.Level(32767);
  empty.column.Fall();
  EXPECT_EQ(empty.changes, 0);
}

}  // namespace
