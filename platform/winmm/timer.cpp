#include "platform/winmm/timer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
  Clock::time_point due;
  Clock::duration period;  // zero for one-shot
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

// One thread serves every timer of the process; it sleeps until the earliest one is due.
class TimerThread {
 public:
  MMRESULT Add(UINT delay, UINT resolution, LPTIMECALLBACK cb, DWORD_PTR user, bool periodic) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    const UINT id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;
    const auto step = std::chrono::milliseconds(delay);
    timers_[id] = Timer{FirstDue(Clock::now() + step, resolution), periodic ? Clock::duration(step) : Clock::duration::zero(), cb, user};
    changed_.notify_all();
    return id;
  }

  MMRESULT Kill(UINT id) {
    std::unique_lock lock(mutex_);
    if (timers_.erase(id) == 0) return MMSYSERR_INVALPARAM;
    changed_.notify_all();
    // Wait out a callback of this timer that is running now, unless we are that callback.
    if (std::this_thread::get_id() != thread_.get_id()) {
      idle_.wait(lock, [&] { return running_ != id; });
    }
    return TIMERR_NOERROR;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (timers_.empty()) {
        changed_.wait(lock);
        continue;
      }
      auto next = timers_.begin();
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.due < next->second.due) next = it;
      }
      // A copy: while we wait the lock is free and timeKillEvent may erase this node.
      const Clock::time_point due = next->second.due;
      if (Clock::now() < due) {
        changed_.wait_until(lock, due);
        continue;
      }
      const UINT id = next->first;
      Timer t = next->second;
      if (t.period == Clock::duration::zero()) {
        timers_.erase(next);
      } else {
        // Keep the schedule: a late tick does not shift the later ones; skip ticks long missed.
        next->second.due += t.period;
        while (next->second.due + t.period < Clock::now()) next->second.due += t.period;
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
  std::condition_variable changed_;
  std::condition_variable idle_;
  std::map<UINT, Timer> timers_;
  UINT nextId_ = 1;
  UINT running_ = 0;
  std::thread thread_;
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
  static const auto start = Clock::now();
  return static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}
