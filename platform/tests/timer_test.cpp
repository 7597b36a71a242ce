#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/winmm/timer.h"
#include "testsupport/wait.h"

namespace {

using Clock = std::chrono::steady_clock;

// Real-clock times of a timer's ticks.
struct Ticks {
  std::mutex m;
  std::vector<Clock::time_point> at;
};

void Record(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* t = reinterpret_cast<Ticks*>(user);
  std::lock_guard lock(t->m);
  t->at.push_back(Clock::now());
}


// The test clock's time of each tick, in ms.
struct TickTimes {
  std::mutex m;
  std::vector<DWORD> at;
  std::vector<DWORD> snapshot() {
    std::lock_guard lock(m);
    return at;
  }
};

void RecordTime(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* t = reinterpret_cast<TickTimes*>(user);
  const DWORD now = timeGetTime();
  std::lock_guard lock(t->m);
  t->at.push_back(now);
}

// The timers on a clock the test moves: every schedule is exact. Timers a failed case left set
// are killed while time still stands.
class TimerOnTestClock : public ::testing::Test {
 protected:
  void SetUp() override { winmm::UseTestClock(); }
  void TearDown() override {
    for (const MMRESULT id : set_) timeKillEvent(id);
    winmm::UseRealClock();
  }
  MMRESULT Set(UINT delay, UINT resolution, LPTIMECALLBACK callback, void* user, UINT flags) {
    const MMRESULT id = timeSetEvent(delay, resolution, callback, reinterpret_cast<DWORD_PTR>(user), flags);
    set_.push_back(id);
    return id;
  }
  MMRESULT SetRecorded(UINT delay, UINT resolution, TickTimes& ticks, UINT flags = TIME_PERIODIC) {
    return Set(delay, resolution, RecordTime, &ticks, flags);
  }

 private:
  std::vector<MMRESULT> set_;
};

// first, first + step, ... up to last.
std::vector<DWORD> Every(DWORD step, DWORD first, DWORD last) {
  std::vector<DWORD> times;
  for (DWORD t = first; t <= last; t += step) times.push_back(t);
  return times;
}

void Advance(int ms) { winmm::AdvanceTestClock(std::chrono::milliseconds(ms)); }

TEST_F(TimerOnTestClock, APeriodicTimerTicksOnItsPeriodWithoutDriftAndNotAfterItsKill) {
  TickTimes t;
  const MMRESULT id = SetRecorded(40, 1, t);
  ASSERT_NE(id, 0u);
  Advance(39);
  EXPECT_TRUE(t.snapshot().empty());
  Advance(2000 - 39);
  EXPECT_EQ(t.snapshot(), Every(40, 40, 2000));
  ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  Advance(400);
  EXPECT_EQ(t.snapshot().size(), 50u);
}

TEST_F(TimerOnTestClock, AOneShotTimerTicksOnceAfterItsDelay) {
  for (const UINT resolution : {1u, 40u}) {
    SCOPED_TRACE(resolution);
    TickTimes t;
    const DWORD set = timeGetTime();
    const MMRESULT id = SetRecorded(5, resolution, t, TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    Advance(4);
    EXPECT_TRUE(t.snapshot().empty());
    Advance(200);
    // With a resolution, on the next point of its grid.
    const DWORD due = resolution == 1 ? set + 5 : (set + 5 + resolution - 1) / resolution * resolution;
    EXPECT_EQ(t.snapshot(), std::vector<DWORD>{due});
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM) << "a one-shot timer is gone after its tick";
  }
}

// Also for a one-shot timer, which is gone from the timers before its callback runs.
TEST_F(TimerOnTestClock, KillWaitsForARunningCallbackAndNoneRunsAfterIt) {
  struct Held {
    std::mutex m;
    std::condition_variable cv;
    bool running = false;
    bool released = false;
    std::atomic<bool> returned{false};
    std::atomic<int> calls{0};
  };
  const auto holdingCallback = [](UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    auto* h = reinterpret_cast<Held*>(user);
    ++h->calls;
    std::unique_lock lock(h->m);
    h->running = true;
    h->cv.notify_all();
    h->cv.wait(lock, [&] { return h->released; });
    h->returned = true;
  };
  for (const UINT flags : {TIME_PERIODIC, TIME_ONESHOT}) {
    SCOPED_TRACE(flags == TIME_PERIODIC ? "periodic" : "one-shot");
    Held h;
    const MMRESULT id = Set(5, 1, holdingCallback, &h, flags);
    ASSERT_NE(id, 0u);
    auto advancing = std::async(std::launch::async, [] { Advance(5); });
    {
      std::unique_lock lock(h.m);
      ASSERT_TRUE(h.cv.wait_for(lock, std::chrono::seconds(10), [&] { return h.running; }));
    }
    auto killing = std::async(std::launch::async, [&] {
      timeKillEvent(id);
      return h.returned.load();
    });
    EXPECT_EQ(killing.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "kill returned while the callback was still running";
    {
      std::lock_guard lock(h.m);
      h.released = true;
    }
    h.cv.notify_all();
    EXPECT_TRUE(killing.get()) << "kill returned before the callback did";
    advancing.get();
    Advance(100);
    EXPECT_EQ(h.calls, 1);
  }
}

// Timers that allow their resolution tick together whenever they were set; with a resolution of
// 1 ms a timer keeps its own phase and is never late by the grid.
TEST_F(TimerOnTestClock, ResolutionPutsTimersOfOnePeriodOnOneGrid) {
  struct Case {
    UINT resolution;
    std::vector<DWORD> second;  // the first timer ticks at 40, 80, ...
  };
  for (const Case& c : {Case{40, Every(40, 80, 400)}, Case{1, Every(40, 53, 400)}}) {
    SCOPED_TRACE(c.resolution);
    winmm::UseTestClock();
    TickTimes first, second;
    const MMRESULT a = SetRecorded(40, c.resolution, first);
    Advance(13);
    const MMRESULT b = SetRecorded(40, c.resolution, second);
    Advance(400 - 13);
    timeKillEvent(a);
    timeKillEvent(b);
    EXPECT_EQ(first.snapshot(), Every(40, 40, 400));
    EXPECT_EQ(second.snapshot(), c.second);
  }
}

// A 100 ms timer beside a 40 ms one: with a resolution of 100 ms it comes early, by half its
// resolution at most, to a tick of the fast one, and still ticks ten times a second; with 1 ms it
// never comes early.
TEST_F(TimerOnTestClock, TimersOfDifferentPeriodsTickTogetherWithinTheirResolutions) {
  TickTimes fast, slow;
  const MMRESULT a = SetRecorded(40, 40, fast);
  Advance(7);
  const MMRESULT b = SetRecorded(100, 100, slow);
  Advance(1120 - 7);  // the tick due at 1200 would come at 1160
  timeKillEvent(a);
  timeKillEvent(b);
  const std::vector<DWORD> fastTicks = fast.snapshot();
  const std::vector<DWORD> slowTicks = slow.snapshot();
  EXPECT_EQ(fastTicks, Every(40, 40, 1120));
  // Set at 7, the slow timer's grid puts its schedule at 200, 300, ...
  ASSERT_EQ(slowTicks.size(), 10u);
  for (std::size_t i = 0; i < slowTicks.size(); ++i) {
    SCOPED_TRACE(i);
    const DWORD due = 200 + 100 * static_cast<DWORD>(i);
    EXPECT_LE(slowTicks[i], due);
    EXPECT_GE(slowTicks[i], due - 50);
    EXPECT_NE(std::find(fastTicks.begin(), fastTicks.end(), slowTicks[i]), fastTicks.end()) << slowTicks[i];
  }

  winmm::UseTestClock();
  TickTimes fast1, exact;
  const MMRESULT c = SetRecorded(40, 40, fast1);
  Advance(7);
  const MMRESULT d = SetRecorded(100, 1, exact);
  Advance(1200 - 7);
  timeKillEvent(c);
  timeKillEvent(d);
  EXPECT_EQ(exact.snapshot(), Every(100, 107, 1200));
}

// Real time drives the same schedule: no tick comes before its time on the real clock, and the
// ticks keep coming. The bounds are those of a busy machine, not of the timer's precision.
TEST(TimerOnTheRealClockSmoke, PeriodicAndOneShotTimersTickInRealTimeAndNeverEarly) {
  Ticks periodic, once;
  const auto set = Clock::now();
  const MMRESULT id = timeSetEvent(40, 1, Record, reinterpret_cast<DWORD_PTR>(&periodic), TIME_PERIODIC);
  ASSERT_NE(timeSetEvent(5, 1, Record, reinterpret_cast<DWORD_PTR>(&once), TIME_ONESHOT), 0u);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(testsupport::WaitFor([&] {
    std::lock_guard lock(periodic.m);
    return periodic.at.size() >= 11;
  }, std::chrono::seconds(20)));
  ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  std::scoped_lock lock(periodic.m, once.m);
  for (std::size_t i = 0; i < periodic.at.size(); ++i) {
    EXPECT_GE(periodic.at[i] - set, std::chrono::milliseconds(40 * (i + 1))) << "tick " << i;
  }
  ASSERT_EQ(once.at.size(), 1u);
  EXPECT_GE(once.at[0] - set, std::chrono::milliseconds(5));
  std::printf("average period %.3f ms over 10 ticks\n",
              std::chrono::duration<double, std::milli>(periodic.at[10] - periodic.at[0]).count() / 10.0);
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
  EXPECT_TRUE(testsupport::WaitFor([&] { return ticks > 0; }));
  EXPECT_EQ(timeKillEvent(clock), TIMERR_NOERROR);
  int late = 0;
  for (const Round& r : rounds) late += r.afterKill;
  EXPECT_EQ(late, 0);
}

TEST(Timer, BadArgumentsAreRefused) {
  EXPECT_EQ(timeSetEvent(0, 1, Record, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeKillEvent(987654), MMSYSERR_INVALPARAM);
}

}  // namespace
