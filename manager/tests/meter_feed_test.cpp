// The meter feed under both start rules, with a source per pair that the window may switch: what
// reaches the driver, whether the timers run, and which meters move.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "forms/forms.h"
#include "manager/driverlink/DeviceMap.h"
#include "manager/mixer/MeterFeed.h"
#include "manager/tests/card_machine.h"
#include "manager/tests/fake_wave_driver.h"
#include "platform/winmm/timer.h"

namespace {

using mgrtest::FakeWaveDriver;

class MeterFeedTest : public mgrtest::CardMachine {
 protected:
  void SetUp() override {
    fake_.inputs = FakeWaveDriver::CardDevices(1, true);
    fake_.outputs = FakeWaveDriver::CardDevices(1, false);
    fake_.Install();
    Application->Initialize();
    BuildDeviceMap();
    window_ = NewForm<TForm>(Application);
    for (int channel = 0; channel < kChannelsPerCard; ++channel) {
      auto* meter = new TLevelMeter(window_);
      meter->SetBounds(10 + 20 * channel, 10, 18, 163);
      meter->SetTag(channel);
      meter->SetParent(window_);
    }
    OpenControlRange(0, ControlDirection::In, 0, 7, 0, 0, in_);
    OpenControlRange(0, ControlDirection::Out, 0, 7, 0, 0, out_);
  }
  void TearDown() override {
    feed_.reset();
    winmm::UseRealClock();
    CloseControls(ControlDirection::In, 8, in_);
    CloseControls(ControlDirection::Out, 8, out_);
    window_->Free();
    Application->ResetState();
  }
  void MakeFeed(MeterStartRule rule) {
    feed_ = std::make_unique<TMeterFeed>(window_, rule, [this](int, int pair) {
      return monitored_[pair] ? MeterSource{ControlDirection::In, in_[2 * pair]}
                              : MeterSource{ControlDirection::Out, out_[2 * pair]};
    });
    feed_->SetUp(1);
    ASSERT_TRUE(feed_->AllocateBlock());
  }

  FakeWaveDriver fake_;
  TForm* window_ = nullptr;
  std::array<ControlHandle, 8> in_{};
  std::array<ControlHandle, 8> out_{};
  std::array<bool, 4> monitored_{false, true, false, false};  // pair 1 meters its monitored input
  std::unique_ptr<TMeterFeed> feed_;
};

TEST_F(MeterFeedTest, AFailedStartStopsMeteringOnlyUnderTheEveryPairRule) {
  struct Case {
    MeterStartRule rule;
    bool metering;
    size_t outStarts;  // pair 1's start goes to its input
  } cases[] = {{MeterStartRule::EveryPair, false, 1}, {MeterStartRule::AnyPair, true, 3}};
  for (const auto& c : cases) {
    fake_.messages.clear();
    fake_.failing = {{DM_IN_METER_START, FakeWaveDriver::kAnyDevice}};
    MakeFeed(c.rule);
    feed_->StartMetering();
    EXPECT_EQ(feed_->Metering(), c.metering);
    EXPECT_EQ(feed_->PollTimer() != 0, c.metering);
    EXPECT_EQ(feed_->DecayTimer() != 0, c.metering);
    EXPECT_EQ(fake_.Sent(DM_OUT_METER_START).size(), c.outStarts);
    EXPECT_EQ(fake_.Sent(DM_IN_METER_START).size(), 1u);
    feed_->StopMetering();
    EXPECT_EQ(feed_->PollTimer(), 0u);
    EXPECT_EQ(feed_->DecayTimer(), 0u);
  }
}

TEST_F(MeterFeedTest, EachPairReadsItsSourceAndASwitchedSourceIsStoppedAndStarted) {
  MakeFeed(MeterStartRule::AnyPair);
  fake_.peaks[0] = {1000, 2000};  // output pair 0 (device 0 of the outputs)
  fake_.peaks[1] = {3000, 4000};  // input pair 1
  feed_->StartMetering();
  TMessage poll{WM_METER_POLL, 0, 0, 0};
  feed_->PollTick(poll);
  EXPECT_EQ(poll.Result, 1);
  EXPECT_EQ(feed_->Meter(1)->Level(), 2000);
  EXPECT_EQ(feed_->Meter(2)->Level(), 3000);
  EXPECT_EQ(feed_->Meter(3)->Level(), 4000);

  fake_.messages.clear();
  feed_->SourceChanging(0, 1);
  monitored_[1] = false;
  feed_->SourceChanged(0, 1);
  ASSERT_EQ(fake_.Sent(DM_IN_METER_STOP).size(), 1u);
  EXPECT_EQ(fake_.Sent(DM_IN_METER_STOP)[0].device, 1u);
  ASSERT_EQ(fake_.Sent(DM_OUT_METER_START).size(), 1u);
  EXPECT_EQ(fake_.Sent(DM_OUT_METER_START)[0].device, 1u);

  // Without metering a switch sends nothing.
  feed_->StopMetering();
  fake_.messages.clear();
  feed_->SourceChanging(0, 1);
  feed_->SourceChanged(0, 1);
  EXPECT_TRUE(fake_.messages.empty());
}

// On the timers' test clock: the fall tick comes every 40 ms; the poll every 100 ms, each up to
// 50 ms early together with a fall tick (at 80, 160, 280, 360, ... ms). A full-scale peak read at
// the first poll lights the whole meter, which then falls a lamp per fall tick while its peak lamp
// holds for the meter's hold ticks.
TEST_F(MeterFeedTest, OnTheTestClockTheMeterRisesAtAPollAndFallsAndHoldsByTheFallTicks) {
  winmm::UseTestClock();
  MakeFeed(MeterStartRule::AnyPair);
  fake_.peaks[0] = {32767, 0};
  feed_->StartMetering();
  TLevelMeter* meter = feed_->Meter(0);
  const auto advance = [&](int ms) {
    winmm::AdvanceTestClock(std::chrono::milliseconds(ms));
    Application->ProcessMessages();
  };
  const auto polls = [&] {
    std::size_t n = 0;
    for (const auto& m : fake_.Sent(DM_OUT_METER_READ)) n += m.device == 0;
    return n;
  };
  advance(79);
  EXPECT_EQ(polls(), 0u);
  EXPECT_EQ(meter->LitTop(), 0);
  advance(1);
  ASSERT_EQ(polls(), 1u);
  EXPECT_EQ(meter->Level(), 32767);
  const int top = meter->LitTop();
  const int peak = meter->PeakLumi();
  const int hold = meter->HoldLeft();
  ASSERT_GT(top, 0);
  ASSERT_GT(hold, top) << "the peak outlasts the bar";
  fake_.peaks[0] = {0, 0};
  for (int tick = 1; tick <= hold + 2; ++tick) {
    SCOPED_TRACE(tick);
    advance(39);
    EXPECT_EQ(meter->LitTop(), std::max(0, top - tick + 1)) << "fell before its tick";
    advance(1);
    EXPECT_EQ(meter->LitTop(), std::max(0, top - tick));
    if (tick < hold) {
      EXPECT_EQ(meter->HoldLeft(), hold - tick);
      EXPECT_EQ(meter->PeakLumi(), peak);
    } else {
      EXPECT_EQ(meter->PeakLumi(), 0) << "the peak lamp goes out at the end of its hold";
    }
  }
  // Ten polls a second all along.
  const int elapsed = 80 + 40 * (hold + 2);
  EXPECT_EQ(polls(), static_cast<std::size_t>((elapsed + 50) / 100)) << "after " << elapsed << " ms";
  feed_->StopMetering();
  advance(1000);
  EXPECT_EQ(polls(), static_cast<std::size_t>((elapsed + 50) / 100)) << "polls after the stop";
}

}  // namespace
