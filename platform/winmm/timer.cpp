#include "platform/winmm/timer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
  Clock::time_point due;
  Clock::duration period;  // zero for one-shot
  Clock::duration early;   // how long before its due time a tick may come
  LPTIMECALLBACK callback;
  DWORD_PTR user;
};

// The first tick of a timer: after its delay, moved on to the next point of a grid of its
// resolution, which the timer allows to be that late. Timers of one resolution thus tick together,
// and the thread wakes once for all of them.
Clock::time_point FirstDue(Clock::time_point earliest, UINT resolution) {
  if (resolution <= 1) return earliest;
  const Clock::duration grid = std::chrono::milliseconds(resolution);
  const Clock::duration rest = earliest.time_since_epoch() % grid;
  return rest == Clock::duration::zero() ? earliest : earliest + (grid - rest);
}

// A periodic timer's tick may come up to half its resolution (and half its period) early while the
// thread is awake for another timer: a slow timer then ticks with a fast one, and the thread and
// the receiving window wake once for both. The period stays the timer's own, and a one-shot timer
// (period zero) never comes early.
Clock::duration EarlyBy(UINT resolution, Clock::duration period) {
  if (resolution <= 1) return Clock::duration::zero();
  return std::min<Clock::duration>(std::chrono::milliseconds(resolution), period) / 2;
}

// One thread serves every timer of the process; it sleeps until the earliest one is due, or until
// a timer is set or killed. It sleeps in poll on an event descriptor rather than on a condition
// variable: a tick then costs the thread one wake-up and no lock hand-over.
class TimerThread {
 public:
  // Fails (0) while the thread cannot be told of a new timer: it would sleep through it.
  MMRESULT Add(UINT delay, UINT resolution, LPTIMECALLBACK cb, DWORD_PTR user, bool periodic) {
    std::unique_lock lock(mutex_);
    if (changed_ < 0) changed_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (changed_ < 0) return 0;
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    const UINT id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    const auto step = std::chrono::milliseconds(delay);
    const Clock::duration period = periodic ? Clock::duration(step) : Clock::duration::zero();
    timers_[id] = Timer{FirstDue(Now() + step, resolution), period, EarlyBy(resolution, period), cb, user};
    Wake();
    return id;
  }

  MMRESULT Kill(UINT id) {
    std::unique_lock lock(mutex_);
    const bool found = timers_.erase(id) > 0;
    if (found) Wake();
    // Wait out a callback of this timer that is running now, unless we are that callback; a
    // one-shot timer has left the map before its callback runs, so this holds for it too.
    if (std::this_thread::get_id() != thread_.get_id()) {
      idle_.wait(lock, [&] { return running_ != id; });
    }
    return found ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
  }

  Clock::time_point Time() {
    std::unique_lock lock(mutex_);
    return Now();
  }

  void UseTestClock(Clock::time_point start) {
    std::unique_lock lock(mutex_);
    testClock_ = true;
    testNow_ = start;
    Wake();
  }

  void UseRealClock() {
    std::unique_lock lock(mutex_);
    testClock_ = false;
    Wake();
  }

  // Moves the test clock on to each due time up to now + by in turn and lets the thread run what
  // is due there before moving on, as real time would pass through it.
  void AdvanceTestClock(Clock::duration by) {
    std::unique_lock lock(mutex_);
    const Clock::time_point target = testNow_ + by;
    for (;;) {
      const auto next = std::min_element(timers_.begin(), timers_.end(),
                                         [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
      if (next == timers_.end() || next->second.due > target) break;
      testNow_ = std::max(testNow_, next->second.due);
      Settle(lock);
    }
    testNow_ = target;
  }

 private:
  Clock::time_point Now() const { return testClock_ ? testNow_ : Clock::now(); }

  // Wakes the thread and waits until it has run every callback due at the test clock's time.
  void Settle(std::unique_lock<std::mutex>& lock) {
    const std::uint64_t moved = ++moves_;
    Wake();
    if (!settled_.wait_for(lock, std::chrono::seconds(10), [&] { return settledMove_ == moved; })) {
      throw std::runtime_error("timer callbacks due on the test clock did not finish");
    }
  }

  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(changed_, &one, sizeof one);
  }

  // Sleeps without the lock until `due` (forever when null) or a change; drains the change.
  // On the test clock only a change or a move of the clock ends the sleep.
  void Sleep(std::unique_lock<std::mutex>& lock, const Clock::time_point* due) {
    if (testClock_) {
      settledMove_ = moves_;
      settled_.notify_all();
      due = nullptr;
    }
    timespec wait{};
    if (due) {
      const auto left = std::max(std::chrono::nanoseconds::zero(),
                                 std::chrono::duration_cast<std::chrono::nanoseconds>(*due - Clock::now()));
      wait.tv_sec = static_cast<time_t>(left.count() / 1000000000);
      wait.tv_nsec = static_cast<long>(left.count() % 1000000000);
    }
    lock.unlock();
    pollfd p{changed_, POLLIN, 0};
    if (ppoll(&p, 1, due ? &wait : nullptr, nullptr) > 0) {
      std::uint64_t count;
      [[maybe_unused]] auto n = read(changed_, &count, sizeof count);
    }
    lock.lock();
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (timers_.empty()) {
        Sleep(lock, nullptr);
        continue;
      }
      const Clock::time_point now = Now();
      auto next = timers_.begin();
      auto ready = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.due < next->second.due) next = it;
        if (ready == timers_.end() && it->second.due - it->second.early <= now) ready = it;
      }
      if (ready == timers_.end()) {
        // A copy: while we sleep the lock is free and timeKillEvent may erase this node.
        const Clock::time_point due = next->second.due;
        Sleep(lock, &due);
        continue;
      }
      next = ready;
      const UINT id = next->first;
      Timer t = next->second;
      if (t.period == Clock::duration::zero()) {
        timers_.erase(next);
      } else {
        // Keep the schedule: a late tick does not shift the later ones; skip ticks long missed.
        next->second.due += t.period;
        while (next->second.due + t.period < Now()) next->second.due += t.period;
      }
      running_ = id;
      lock.unlock();
      t.callback(id, 0, t.user, 0, 0);
      lock.lock();
      running_ = 0;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  int changed_ = -1;  // made with the first timer, and again while it could not be
  std::condition_variable idle_;
  std::map<UINT, Timer> timers_;
  UINT nextId_ = 1;
  UINT running_ = 0;
  std::thread thread_;
  bool testClock_ = false;
  Clock::time_point testNow_;
  std::uint64_t moves_ = 0;        // moves of the test clock
  std::uint64_t settledMove_ = 0;  // the last move after which nothing due was left
  std::condition_variable settled_;
};

TimerThread& Timers() {
  static TimerThread* t = new TimerThread;  // never joined: lives as long as the process
  return *t;
}

}  // namespace

MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (delay == 0 || callback == nullptr) return 0;
  return Timers().Add(delay, resolution, callback, user, (flags & TIME_PERIODIC) != 0);
}

MMRESULT timeKillEvent(UINT timerId) { return Timers().Kill(timerId); }

DWORD timeGetTime() {
  return static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Timers().Time().time_since_epoch()).count());
}

namespace winmm {

void UseTestClock(std::chrono::milliseconds start) { Timers().UseTestClock(Clock::time_point(start)); }
void AdvanceTestClock(std::chrono::milliseconds by) { Timers().AdvanceTestClock(by); }
void UseRealClock() { Timers().UseRealClock(); }

}  // namespace winmm
