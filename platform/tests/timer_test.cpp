#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/winmm/timer.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Ticks {
  std::mutex m;
  std::vector<Clock::time_point> at;
  std::atomic<bool> inCallback{false};
  std::atomic<int> afterKill{0};
  std::atomic<bool> killed{false};
};

void Record(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* t = reinterpret_cast<Ticks*>(user);
  if (t->killed) ++t->afterKill;
  std::lock_guard lock(t->m);
  t->at.push_back(Clock::now());
}

// A periodic timer's period and resolution, in ms.
struct Periodic {
  UINT period;
  UINT resolution;
};

// Runs the first timer, after `offset` the second one beside it, both until `runFor` is over.
// Returns when the second timer was set.
Clock::time_point RunSideBySide(Periodic first, Ticks& firstTicks, std::chrono::milliseconds offset, Periodic second,
                                Ticks& secondTicks, std::chrono::milliseconds runFor) {
  const MMRESULT a = timeSetEvent(first.period, first.resolution, Record, reinterpret_cast<DWORD_PTR>(&firstTicks),
                                  TIME_PERIODIC);
  std::this_thread::sleep_for(offset);
  const Clock::time_point secondSet = Clock::now();
  const MMRESULT b = timeSetEvent(second.period, second.resolution, Record,
                                  reinterpret_cast<DWORD_PTR>(&secondTicks), TIME_PERIODIC);
  std::this_thread::sleep_for(runFor);
  timeKillEvent(a);
  timeKillEvent(b);
  return secondSet;
}

// How far a tick lies from the nearest of other ticks, in ms.
double MsToNearest(Clock::time_point tick, const std::vector<Clock::time_point>& others) {
  double nearest = 1e9;
  for (const auto& other : others) {
    nearest = std::min(nearest, std::abs(std::chrono::duration<double, std::milli>(tick - other).count()));
  }
  return nearest;
}

void SlowRecord(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* t = reinterpret_cast<Ticks*>(user);
  t->inCallback = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  if (t->killed) ++t->afterKill;
  t->inCallback = false;
}

TEST(Timer, PeriodHoldsWithin1msOver50TicksAndStopsAfterKill) {
  Ticks t;
  const MMRESULT id = timeSetEvent(40, 1, Record, reinterpret_cast<DWORD_PTR>(&t), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::lock_guard lock(t.m);
    if (t.at.size() >= 51) break;
  }
  ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  t.killed = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(t.afterKill, 0);
  const double ms = std::chrono::duration<double, std::milli>(t.at[50] - t.at[0]).count() / 50.0;
  EXPECT_NEAR(ms, 40.0, 1.0);
  std::printf("average period %.3f ms over 50 ticks\n", ms);
}

TEST(Timer, OneShotFiresOnce) {
  Ticks t;
  ASSERT_NE(timeSetEvent(5, 1, Record, reinterpret_cast<DWORD_PTR>(&t), TIME_ONESHOT), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  std::lock_guard lock(t.m);
  EXPECT_EQ(t.at.size(), 1u);
}

// Also for a one-shot timer, which is gone from the timers before its callback runs.
TEST(Timer, KillWaitsForARunningCallback) {
  for (const UINT flags : {TIME_PERIODIC, TIME_ONESHOT}) {
    SCOPED_TRACE(flags == TIME_PERIODIC ? "periodic" : "one-shot");
    Ticks t;
    const MMRESULT id = timeSetEvent(5, 1, SlowRecord, reinterpret_cast<DWORD_PTR>(&t), flags);
    while (!t.inCallback) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    timeKillEvent(id);
    EXPECT_FALSE(t.inCallback) << "kill returned while the callback was still running";
    t.killed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(t.afterKill, 0);
  }
}

struct Round {
  std::atomic<bool> killed{false};
  std::atomic<int> afterKill{0};
};

void CountAfterKill(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* r = reinterpret_cast<Round*>(user);
  if (r->killed) ++r->afterKill;
}

void CountTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  ++*reinterpret_cast<std::atomic<int>*>(user);
}

// The timer thread waits for the earliest timer while the caller kills it and sets new ones; a
// killed timer's callback never runs after the kill and the other timers keep ticking.
TEST(Timer, KillAndSetWhileTicksRunStayConsistent) {
  std::atomic<int> ticks{0};
  const MMRESULT clock =
      timeSetEvent(1, 1, CountTick, reinterpret_cast<DWORD_PTR>(&ticks), TIME_PERIODIC);
  ASSERT_NE(clock, 0u);
  constexpr int kRounds = 4000;
  std::vector<Round> rounds(kRounds);
  for (int i = 0; i < kRounds; ++i) {
    Round& r = rounds[i];
    const UINT flags = i % 2 ? TIME_PERIODIC : TIME_ONESHOT;
    const MMRESULT id =
        timeSetEvent(1 + i % 3, 1, CountAfterKill, reinterpret_cast<DWORD_PTR>(&r), flags);
    ASSERT_NE(id, 0u);
    if (i % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    const MMRESULT killed = timeKillEvent(id);
    // A one-shot timer that already fired is gone; every other kill must succeed.
    if (flags == TIME_PERIODIC) {
      EXPECT_EQ(killed, TIMERR_NOERROR);
    }
    r.killed = true;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(timeKillEvent(clock), TIMERR_NOERROR);
  EXPECT_GT(ticks, 0);
  int late = 0;
  for (const Round& r : rounds) late += r.afterKill;
  EXPECT_EQ(late, 0);
}

// Timers that allow their resolution tick together whenever they were set; with a resolution of
// 1 ms a timer keeps its own phase and is never late by the grid.
TEST(Timer, ResolutionPutsTimersOfOnePeriodOnOneGrid) {
  struct Case {
    UINT resolution;
    bool together;
  };
  for (const Case c : {Case{40, true}, Case{1, false}}) {
    SCOPED_TRACE(c.resolution);
    Ticks first, second;
    const auto set = Clock::now();
    RunSideBySide({40, c.resolution}, first, std::chrono::milliseconds(13), {40, c.resolution}, second,
                  std::chrono::milliseconds(260));
    std::scoped_lock lock(first.m, second.m);
    ASSERT_GE(first.at.size(), 4u);
    ASSERT_GE(second.at.size(), 4u);
    const double firstAfter = std::chrono::duration<double, std::milli>(first.at[0] - set).count();
    EXPECT_GE(firstAfter, 39.0);
    EXPECT_LE(firstAfter, 40.0 + c.resolution + 5.0);
    // Each tick of the second timer against the nearest tick of the first.
    double worst = 0;
    for (const auto& tick : second.at) worst = std::max(worst, MsToNearest(tick, first.at));
    if (c.together) {
      EXPECT_LT(worst, 5.0);
    } else {
      EXPECT_GT(worst, 8.0);
    }
  }
}

// A 100 ms timer beside a 40 ms one: with a resolution of 100 ms it comes early, by half its
// resolution at most, to a tick of the fast one, and still ticks ten times a second; with 1 ms it
// never comes early. Counted over all ticks, so that a tick delayed by a busy machine does not
// decide the outcome.
TEST(Timer, TimersOfDifferentPeriodsTickTogetherWithinTheirResolutions) {
  struct Case {
    UINT slowResolution;
    double shareWithAFastTick;  // at least
  };
  for (const Case c : {Case{100, 0.8}, Case{1, 0.0}}) {
    SCOPED_TRACE(c.slowResolution);
    Ticks fast, slow;
    const auto set = RunSideBySide({40, 40}, fast, std::chrono::milliseconds(7), {100, c.slowResolution}, slow,
                                   std::chrono::milliseconds(1030));
    std::scoped_lock lock(fast.m, slow.m);
    ASSERT_GE(slow.at.size(), 9u);
    EXPECT_LE(slow.at.size(), 11u);
    std::size_t together = 0;
    for (std::size_t i = 0; i < slow.at.size(); ++i) {
      if (MsToNearest(slow.at[i], fast.at) < 3.0) ++together;
      // Against the schedule, not the first tick: a first tick that a busy machine delayed does not
      // move the later ones, which then only look early.
      const double sinceSet = std::chrono::duration<double, std::milli>(slow.at[i] - set).count();
      EXPECT_GE(sinceSet, 100.0 * static_cast<double>(i + 1) - c.slowResolution / 2.0 - 1.0) << "tick " << i;
    }
    EXPECT_GE(static_cast<double>(together), c.shareWithAFastTick * static_cast<double>(slow.at.size()));
  }
}

TEST(Timer, BadArgumentsAreRefused) {
  EXPECT_EQ(timeSetEvent(0, 1, Record, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeKillEvent(987654), MMSYSERR_INVALPARAM);
}

}  // namespace
