/*
 * Exercises the message queue: messages are posted from the test or from another thread, and a
 * window's procedure runs when the test's own thread processes the queue. Recorder is a window
 * that stores what it receives, so order and count can be checked afterwards. Nothing posted is
 * seen until the queue is processed, whereas a sent message is answered within the call.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/user/user.h"
#include "platform/winmm/timer.h"
#include "testsupport/wait.h"

namespace {

// User and system time of the whole process, all threads together, in seconds.
double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The window's procedure holds this object's address, so a Recorder must stay where it was made.
// The list is declared before the window and thus exists before a message can arrive.
struct Recorder {
  std::vector<MSG> seen;
  HWND hwnd = CreateWindowHandle([this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    seen.push_back(MSG{h, m, w, l});
    return 0;
  });
  ~Recorder() { DestroyWindow(hwnd); }
};

void OnTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* r = reinterpret_cast<Recorder*>(user);
  // Static, so numbers run on across ticks and each message carries one more than the last.
  static std::atomic<LPARAM> n{0};
  PostMessageA(r->hwnd, WM_METER_FALL, 0, ++n);
}

TEST(MessageQueue, MessagesFromATimerThreadArriveInOrderOnTheUiThread) {
  Recorder r;
  const auto ui = std::this_thread::get_id();
  std::thread::id handledOn;
  const HWND h = CreateWindowHandle([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    handledOn = std::this_thread::get_id();
    return 0;
  });
  PostMessageA(h, WM_USER, 0, 0);
  const MMRESULT t = timeSetEvent(5, 1, OnTick, reinterpret_cast<DWORD_PTR>(&r), TIME_PERIODIC);
  ASSERT_NE(t, 0u);
  ASSERT_TRUE(testsupport::WaitFor([&] { return r.seen.size() >= 10; }));
  // With the timer gone no new tick is posted; the next call delivers those already queued, so
  // they are checked too.
  timeKillEvent(t);
  ProcessPendingMessages();
  EXPECT_EQ(handledOn, ui);
  // Compares neighbours only: a lost, doubled or swapped message breaks the step of one, whatever
  // number came first.
  for (size_t i = 1; i < r.seen.size(); ++i) EXPECT_EQ(r.seen[i].lParam, r.seen[i - 1].lParam + 1);
  DestroyWindow(h);
}

TEST(MessageQueue, PostToAMissingWindowFailsAndDestroyedWindowsGetNothing) {
  Recorder r;
  const HWND gone = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  // Still queued when its window is destroyed; processing has to get past it to the message for r.
  PostMessageA(gone, WM_USER, 0, 0);
  std::vector<UINT> late;
  DestroyWindow(gone);
  EXPECT_FALSE(PostMessageA(gone, WM_USER, 0, 0));
  EXPECT_FALSE(IsWindow(gone));
  PostMessageA(r.hwnd, WM_USER + 1, 0, 0);
  ProcessPendingMessages();
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(r.seen[0].message, WM_USER + 1);
}

TEST(MessageQueue, SendMessageCallsTheProcedureAtOnceAndReturnsItsAnswer) {
  const HWND h = CreateWindowHandle([](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT { return m == WM_USER ? LRESULT(w * 2) : 0; });
  EXPECT_EQ(SendMessageA(h, WM_USER, 21, 0), 42);
  EXPECT_EQ(SendMessageA(h + 1000, WM_USER, 21, 0), 0);
  DestroyWindow(h);
}

TEST(MessageQueue, QuitEndsTheLoopAfterEarlierMessages) {
  Recorder r;
  PostMessageA(r.hwnd, WM_USER, 0, 0);
  PostQuitMessage(3);
  PostMessageA(r.hwnd, WM_USER + 1, 0, 0);
  // The quit keeps its place in the queue, so the loop handles the first message, then ends before
  // the second.
  int handled = 0;
  while (HandleOneMessage(true)) ++handled;
  EXPECT_EQ(handled, 1);
  ASSERT_EQ(r.seen.size(), 1u);
  ProcessPendingMessages();  // what came after the quit is still there for whoever looks
  EXPECT_EQ(r.seen.size(), 2u);
}

TEST(MessageQueue, WaitingForAMessageCostsNoCpu) {
  Recorder r;
  std::thread poster([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    PostMessageA(r.hwnd, WM_USER, 0, 0);
  });
  const double before = CpuSeconds();
  // Blocks for about a second until the poster's message; a busy loop would burn far more than the
  // 10 ms allowed.
  HandleOneMessage(true);
  const double used = CpuSeconds() - before;
  poster.join();
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_LT(used, 0.010) << "idle wait used " << used * 1000 << " ms of CPU";
}

}  // namespace
