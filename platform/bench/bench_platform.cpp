// Figures of the platform core: idle loop CPU, PostMessage-to-dispatch latency, timer accuracy.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/user/user.h"
#include "platform/winmm/timer.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sums user and system time of the whole process, so the work of helper threads counts too. 1 s
// and 250000 us come out as 1.25.
double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Takes the process's CPU time before and after a loop that has nothing to dispatch. The waker
// thread sleeps for the whole span and then posts the quit that ends the loop; without it the loop
// would go on waiting.
void IdleLoopCpu(int seconds) {
  const HWND h = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, false);
  std::thread waker([h, seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    PostQuitMessage(0);
  });
  const double before = CpuSeconds();
  while (HandleOneMessage(true)) {
  }
  const double used = CpuSeconds() - before;
  waker.join();
  DestroyWindow(h);
  std::printf("idle message loop: %.2f ms CPU over %d s (%.4f %% of one core)\n", used * 1e3, seconds,
              used * 100.0 / seconds);
}

void PostLatency(int samples) {
  std::atomic<long long> postedAt{0};
  std::vector<double> us;
  us.reserve(static_cast<size_t>(samples));
  const HWND h = CreateWindowHandle([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg != WM_USER) return 0;
    const auto now = Clock::now().time_since_epoch().count();
    // With a steady clock that counts nanoseconds, 12500 ticks become 12.5 us. Only the thread
    // that pumps the messages appends here, so the vector needs no lock; postedAt is atomic
    // because the poster thread writes it.
    us.push_back(double(now - postedAt.load()) / 1000.0);
    return 0;
  }, false);
  std::thread poster([&] {
    for (int i = 0; i < samples; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      postedAt = Clock::now().time_since_epoch().count();
      PostMessageA(h, WM_USER, 0, 0);
    }
    PostQuitMessage(0);
  });
  while (HandleOneMessage(true)) {
  }
  poster.join();
  DestroyWindow(h);
  std::sort(us.begin(), us.end());
  // On the sorted samples the figures are plain indexes: of 5000, number 2500 is the median and
  // 4950 the p99.
  std::printf("PostMessage from another thread to dispatch: median %.1f us, p99 %.1f us (%zu samples)\n",
              us[us.size() / 2], us[us.size() * 99 / 100], us.size());
}

std::vector<Clock::time_point> g_ticks;

void Tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { g_ticks.push_back(Clock::now()); }

void TimerAccuracy() {
  // Room for more ticks than the wait below lets through, so no push_back in the callback has to
  // reallocate and delay a tick.
  g_ticks.reserve(64);
  const MMRESULT id = timeSetEvent(40, 1, Tick, 0, TIME_PERIODIC);
  // 2060 ms: the 51st tick is due at 2040, which leaves 20 ms to spare. 51 ticks bound the 50
  // periods measured.
  std::this_thread::sleep_for(std::chrono::milliseconds(40 * 51 + 20));
  timeKillEvent(id);
  double worst = 0;
  for (size_t i = 1; i < 51; ++i) {
    const double d = std::chrono::duration<double, std::milli>(g_ticks[i] - g_ticks[i - 1]).count();
    worst = std::max(worst, std::abs(d - 40.0));
  }
  // The sum of the periods is last minus first, so a late tick made up by the next one vanishes
  // here: periods of 43 and 37 ms average 40, while worst still shows 3.
  const double avg = std::chrono::duration<double, std::milli>(g_ticks[50] - g_ticks[0]).count() / 50.0;
  std::printf("40 ms timer: average period %.3f ms over 50 ticks, worst single tick off by %.3f ms\n", avg, worst);
}

}  // namespace

int main(int argc, char** argv) {
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;
  IdleLoopCpu(idleSeconds);
  PostLatency(5000);
  TimerAccuracy();
}
