/*
 * Checks a column of lamps that a level lights from the bottom up and that fall steps take down
 * again, while the highest lamp is held for a number of ticks. Most tests build a meter without a
 * window and call its fall handler directly, so that time passes only tick by tick. The fixture
 * tests put the meter on a form, where real timer messages and painting come into play. Lamp 0 is
 * the bottom one, and a lit top of 0 also stands for a dark column, so the tests count lit lamps
 * beside reading the top.
 */
#include <gtest/gtest.h>

#include <vector>

#include "forms/simulate.h"
#include "manager/controls/audioctl32.h"
#include "manager/tests/controls_fixture.h"
#include "platform/user/user.h"
#include "testsupport/wait.h"

namespace {

// TColor keeps blue in the high byte and red in the low one, so this is red 255, green 128, blue
// 0.
constexpr TColor kOrange = 0x0080FF;

// Snapshot by lamp index, which lets a test compare the whole column before and after a tick,
// including a held peak that stands apart from the bar.
std::vector<bool> LitLamps(const TBarGraph& graph) {
  std::vector<bool> lit;
  for (int i = 0; i < graph.LumiCount(); ++i) lit.push_back(graph.Lumi(i)->On());
  return lit;
}

int CountLit(const TBarGraph& graph) {
  int lit = 0;
  for (bool on : LitLamps(graph)) lit += on;
  return lit;
}

// Runs one fall step without a timer. The result is 1 when the tick counted and 0 when the meter
// ignored it because the id belongs to another timer.
LRESULT Tick(TLevelMeter& meter, WPARAM timerId = 0) {
  TMessage message{WM_METER_FALL, timerId, 0, 0};
  meter.WMMeterFall(message);
  return message.Result;
}

// The mixers' meter: 163 high, lamps of 5, one red and twelve orange.
void MakeMixerMeter(TLevelMeter& meter) {
  meter.SetHeight(163);
  meter.SetLumiHeight(5);
  meter.SetNumLumisRed(1);
  meter.SetNumLumisOrange(12);
}

TEST(Lumi, NewLampIsGreyAndColoursShowAtTheNextChange) {
  TLumi lumi(nullptr);
  EXPECT_EQ(lumi.Width(), 16);
  EXPECT_EQ(lumi.Height(), 6);
  EXPECT_EQ(lumi.Brush()->Color(), clGray);
  EXPECT_EQ(lumi.Pen()->Color(), clBlack);
  lumi.SetOn(true);
  EXPECT_EQ(lumi.Brush()->Color(), clLime);
  lumi.SetColorOn(clRed);
  EXPECT_EQ(lumi.Brush()->Color(), clLime);
  // Writing the colour of a lit lamp does not repaint its brush, so the lamp has to go off and on
  // again before red appears.
  lumi.SetOn(false);
  lumi.SetOn(true);
  EXPECT_EQ(lumi.Brush()->Color(), clRed);
}

// Neighbours share a border line, so the pitch is the lamp height less one. The default column
// ends with lamp 31 at 156 - 31 * 5 = 1, the mixer's with lamp 39 at 156 - 39 * 4 = 0.
TEST(LevelMeter, LampsOverlapByOnePixelInsideTheLoweredPanel) {
  const struct {
    bool mixer;
    int count, bottomTop, height;
  } cases[] = {{false, 32, 156, 6}, {true, 40, 156, 5}};
  for (const auto& c : cases) {
    TLevelMeter meter(nullptr);
    if (c.mixer) MakeMixerMeter(meter);
    ASSERT_EQ(meter.LumiCount(), c.count);
    EXPECT_EQ(meter.BevelOuter(), bvLowered);
    for (int i = 0; i < c.count; ++i) {
      const TLumi* lumi = meter.Lumi(i);
      EXPECT_EQ(lumi->Top(), c.bottomTop - i * (c.height - 1)) << i;
      EXPECT_EQ(lumi->Left(), 1);
      EXPECT_EQ(lumi->Width(), 15);
      EXPECT_EQ(lumi->Height(), c.height);
      EXPECT_EQ(lumi->Parent(), &meter);
      EXPECT_EQ(lumi->Owner(), &meter);
    }
  }
}

// Zones are counted from the top: of 32 default lamps, 30 and 31 are red and the ten from 20 are
// orange. The mixer's 40 lamps have red at 39 and orange from 27 to 38.
TEST(LevelMeter, ColourZonesOfTheDefaultAndTheMixerMeter) {
  const struct {
    bool mixer;
    int firstOrange, firstRed;
  } cases[] = {{false, 20, 30}, {true, 27, 39}};
  for (const auto& c : cases) {
    TLevelMeter meter(nullptr);
    if (c.mixer) MakeMixerMeter(meter);
    // Full level lights the whole column, without which the brushes would not show the zone
    // colours.
    meter.SetLevel(32767);
    for (int i = 0; i < meter.LumiCount(); ++i) {
      const TColor expected = i >= c.firstRed ? clRed : i >= c.firstOrange ? kOrange : clLime;
      EXPECT_EQ(meter.Lumi(i)->ColorOn(), expected) << i;
      EXPECT_EQ(meter.Lumi(i)->Brush()->Color(), expected) << i;
    }
  }
}

// Red is dealt out before orange: 40 red lamps take all 32 places, and orange gets them only once
// red is zero.
TEST(LevelMeter, ZonesLargerThanTheColumnAndLumiColourDoNotLeaveIt) {
  TLevelMeter meter(nullptr);
  meter.SetLumiColor(clBlue);  // no effect on a level meter
  meter.SetNumLumisRed(40);
  meter.SetNumLumisOrange(40);
  for (int i = 0; i < meter.LumiCount(); ++i) EXPECT_EQ(meter.Lumi(i)->ColorOn(), clRed);
  meter.SetNumLumisRed(0);
  for (int i = 0; i < meter.LumiCount(); ++i) EXPECT_EQ(meter.Lumi(i)->ColorOn(), kOrange);
}

TEST(LevelMeter, LevelsLightUpToTheirLampAndNeverDarken) {
  TLevelMeter meter(nullptr);
  // The rows run on one meter and build on each other. Level 72 lights nothing and 73 lights lamps
  // 0 and 1. After 9963 the lower 1024 is stored but leaves the top at 21, and so does 40000,
  // which exceeds the maximum of 32767.
  const struct {
    int level, litTop, lit;
  } steps[] = {{0, 0, 0},       {-100, 0, 0},     {72, 0, 0},       {73, 1, 2},
               {9963, 21, 22},  {1024, 21, 22},   {40000, 21, 22},  {30970, 31, 32}};
  for (const auto& s : steps) {
    meter.SetLevel(s.level);
    EXPECT_EQ(meter.Level(), s.level);
    EXPECT_EQ(meter.LitTop(), s.litTop) << s.level;
    EXPECT_EQ(CountLit(meter), s.lit) << s.level;
  }
}

// On the first tick lamp 30 goes dark because lamp 31 is the held peak, and the second changes no
// lamp. From then on one lamp goes per tick, lamp 0 at tick 32, and the peak stays alone until its
// 40 ticks are over.
TEST(LevelMeter, FallStepsTakeTheBarDownAndDropThePeakAfterTheHold) {
  TLevelMeter meter(nullptr);
  meter.SetLevel(32767);
  ASSERT_EQ(meter.HoldLeft(), 40);
  EXPECT_EQ(Tick(meter), 1);
  EXPECT_FALSE(meter.Lumi(30)->On());
  EXPECT_TRUE(meter.Lumi(31)->On());
  const auto afterFirst = LitLamps(meter);
  Tick(meter);
  EXPECT_EQ(LitLamps(meter), afterFirst);
  for (int tick = 3; tick <= 31; ++tick) Tick(meter);
  EXPECT_TRUE(meter.Lumi(0)->On());
  Tick(meter);  // tick 32
  EXPECT_FALSE(meter.Lumi(0)->On());
  for (int tick = 33; tick <= 39; ++tick) Tick(meter);
  EXPECT_TRUE(meter.Lumi(31)->On());
  Tick(meter);  // tick 40
  EXPECT_EQ(CountLit(meter), 0);
  EXPECT_EQ(meter.PeakLumi(), 0);
}

TEST(LevelMeter, MixerHoldIs75TicksAndEachLevelAtThePeakRestartsIt) {
  TLevelMeter meter(nullptr);
  MakeMixerMeter(meter);
  meter.SetTimerInterval(40);
  // The hold is counted in ticks: 3000 over an interval of 40 gives 75.
  meter.LevelMaxHold = 3000;
  meter.SetLevel(20000);
  EXPECT_EQ(meter.HoldLeft(), 75);
  meter.SetLevel(100);  // lower, but the top is still at the peak
  EXPECT_EQ(meter.HoldLeft(), 75);
  Tick(meter);
  meter.SetLevel(100);  // the top fell below the peak
  EXPECT_EQ(meter.HoldLeft(), 74);
}

TEST(LevelMeter, OnLightsEverythingAndOffDarkensNothing) {
  TLevelMeter meter(nullptr);
  meter.SetOn(true);
  EXPECT_EQ(CountLit(meter), 32);
  EXPECT_EQ(meter.Level(), 32767);
  // Switching off only changes the flag; the lamps still need fall steps to go dark.
  meter.SetOn(false);
  EXPECT_EQ(CountLit(meter), 32);
  EXPECT_FALSE(meter.On());
}

TEST(LevelMeter, BarGraphAloneScalesLinearlyAndIgnoresLevelsAboveItsMaximum) {
  TBarGraph graph(nullptr);
  EXPECT_EQ(graph.LevelMax(), 65535);
  graph.SetLevelMax(310);
  graph.SetLevel(100);  // 100 / 310 * 31 = 10
  EXPECT_EQ(graph.LitTop(), 10);
  EXPECT_EQ(graph.Lumi(10)->Brush()->Color(), clLime);
  // The plain graph drops a level above its maximum altogether, so Level() keeps 100, whereas the
  // level meter stores such a value.
  graph.SetLevel(311);
  EXPECT_EQ(graph.Level(), 100);
  EXPECT_EQ(CountLit(graph), 11);
}

TEST(LevelMeter, ResizeMovesLampsWithinTheirCountAndRebuildsOtherwise) {
  TLevelMeter meter(nullptr);
  meter.SetLevel(32767);
  TLumi* bottom = meter.Lumi(0);
  meter.SetHeight(166);  // 32 lamps still fit: moved, kept lit
  EXPECT_EQ(meter.Lumi(0), bottom);
  EXPECT_EQ(bottom->Top(), 158);
  EXPECT_EQ(CountLit(meter), 32);
  meter.SetWidth(30);
  EXPECT_EQ(bottom->Width(), 27);
  // The rebuild replaces the lamps, so the pointer to the old bottom lamp must not be used from
  // here on.
  meter.SetHeight(100);  // 20 lamps, new and dark; the lit top stays
  EXPECT_EQ(meter.LumiCount(), 20);
  EXPECT_EQ(CountLit(meter), 0);
  EXPECT_EQ(meter.LitTop(), 31);
  EXPECT_EQ(meter.Lumi(19)->ColorOn(), clRed);
  EXPECT_EQ(meter.Lumi(0)->Width(), 27);
  // The top starts at 31 with only lamps 0 to 19 left, so the first steps pass indices without a
  // lamp. 45 ticks also outlast the hold of 40.
  for (int tick = 0; tick < 45; ++tick) Tick(meter);  // falls through lamps that are gone
  EXPECT_EQ(meter.LitTop(), 0);
}

TEST(LevelMeter, OutOfRangeSettingsAreClampedOrRefused) {
  TLevelMeter meter(nullptr);
  // A height of 1 would make the pitch zero, and no lamp count could be worked out from it.
  meter.SetLumiHeight(1);  // taken as 2
  EXPECT_EQ(meter.LumiHeight(), 2);
  EXPECT_EQ(meter.LumiCount(), 164);
  meter.SetTimerInterval(0);  // refused
  EXPECT_EQ(meter.TimerInterval(), 50);
  meter.SetLevel(32767);
  EXPECT_EQ(meter.HoldLeft(), 40);
}

TEST_F(ControlsTest, MeterTimerRunsOnlyOnAWindowAndOnlyItsOwnTicksCount) {
  TLevelMeter loose(nullptr);
  loose.SetTimerEnable(true);
  EXPECT_TRUE(loose.TimerEnable());
  EXPECT_EQ(loose.TimerId(), 0u);

  auto* meter = new TLevelMeter(form);
  meter->SetParent(host);
  meter->SetLevel(32767);
  // Without its own timer any tick counts.
  EXPECT_EQ(Tick(*meter, 12345), 1);
  meter->SetTimerInterval(10);
  meter->SetTimerEnable(true);
  const UINT id = meter->TimerId();
  ASSERT_NE(id, 0u);
  // No messages are pumped before the wait below, so the running timer cannot move the top between
  // these direct ticks.
  EXPECT_EQ(Tick(*meter, id + 1), 0);
  EXPECT_EQ(meter->LitTop(), 30);
  EXPECT_EQ(Tick(*meter, id), 1);
  EXPECT_EQ(meter->LitTop(), 29);
  // The timer's own ticks arrive as posted messages to the meter's window.
  EXPECT_TRUE(testsupport::WaitFor([&] {
    ProcessPendingMessages();
    return meter->LitTop() == 0;
  }));
  meter->SetTimerInterval(20);  // restarted with the new period
  EXPECT_NE(meter->TimerId(), 0u);
  meter->SetTimerEnable(false);
  EXPECT_EQ(meter->TimerId(), 0u);
  meter->SetTimerEnable(true);  // freed below with its timer running
}

// After each rise, fall and end of a hold the window shows the meter as a full repaint draws it.
TEST_F(ControlsTest, EveryStepOfAShownMeterReachesTheScreen) {
  auto* meter = new TLevelMeter(form);
  meter->SetBounds(20, 10, 18, 163);
  MakeMixerMeter(*meter);
  meter->LevelMaxHold = 400;  // a hold of 8 ticks
  meter->SetParent(host);
  ShowForm();
  // A level of -1 marks a row of fall steps, and rows with a level have no ticks. The falls of 6
  // and 3 ticks add up to 9, just past the hold of 8, so the peak goes out in the second of them.
  // The last 45 outlast all 40 lamps.
  const struct {
    const char* step;
    int level;  // -1: a fall step
    int ticks;
  } steps[] = {{"rise to the top", 32767, 0}, {"fall below the peak", -1, 3}, {"rise of several lamps", 32767, 0},
               {"fall to the middle", -1, 6}, {"peak goes out", -1, 3},        {"rise from the middle", 16422, 0},
               {"fall to the bottom", -1, 45}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    if (s.level >= 0) meter->SetLevel(s.level);
    for (int tick = 0; tick < s.ticks; ++tick) {
      Tick(*meter);
      // Pending paints must be done before the comparison, or the window would still show the
      // previous step.
      Application->ProcessMessages();
      ASSERT_TRUE(ShownAsRepainted(meter)) << "tick " << tick;
    }
    Application->ProcessMessages();
    EXPECT_TRUE(ShownAsRepainted(meter));
  }
  EXPECT_EQ(CountLit(*meter), 0);
}

// Enabled before it had a window, the timer starts with the next interval write on one.
TEST_F(ControlsTest, AnIntervalWriteStartsAnEnabledTimerOnlyOnAWindow) {
  TLevelMeter loose(nullptr);
  loose.SetTimerEnable(true);
  loose.SetTimerInterval(10);
  EXPECT_EQ(loose.TimerId(), 0u);

  auto* meter = new TLevelMeter(form);
  meter->SetTimerEnable(true);
  // Getting a parent does not start the timer by itself, although it is already enabled; the id
  // stays 0 until the interval is written.
  meter->SetParent(host);
  EXPECT_EQ(meter->TimerId(), 0u);
  meter->SetTimerInterval(10);
  ASSERT_NE(meter->TimerId(), 0u);
  meter->SetLevel(32767);
  EXPECT_TRUE(testsupport::WaitFor([&] {
    ProcessPendingMessages();
    return meter->LitTop() == 0;
  }));
}

}  // namespace
