/*
 * Runs the session endpoint, a timer or the message queue while the process is short of
 * descriptors, then again with enough, and prints what happened. RunStarved picks the part; each
 * part opens a Starvation scope around the call that should fail and leaves it before trying
 * again. The printed lines are the result that the parent compares, so their text and order
 * matter.
 */
#include "platform/tests/child/starved.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files/machine.h"
#include "platform/user/session.h"
#include "platform/user/user.h"
#include "platform/winmm/timer.h"

namespace fs = std::filesystem;

namespace {

// Leaves the process exactly `left` descriptors it may still open, until it is destroyed.
class Starvation {
 public:
  explicit Starvation(int left) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    // A soft limit of at most 256 keeps the filling loop short. The hard limit is untouched, so
    // the destructor may raise the soft one again.
    low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held_.push_back(fd);
    // Room is made by closing descriptors just taken: with left = 2, exactly two later opens
    // succeed and the third fails.
    for (int i = 0; i < left && !held_.empty(); ++i) {
      close(held_.back());
      held_.pop_back();
    }
  }
  ~Starvation() {
    for (int fd : held_) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> held_;
};

std::size_t OpenDescriptors() {
  // The count includes the descriptor that the listing itself uses. It is there in both counts, so
  // comparing them still works.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

bool EndpointListens() {
  return fs::exists(machine::RuntimeDir() / "session" / (std::to_string(getpid()) + ".sock"));
}

// A failed start keeps nothing: no descriptor, and no socket that broadcasts would wait on.
int Session() {
  for (int left : {1, 2}) {
    const std::size_t before = OpenDescriptors();
    {
      Starvation starved(left);
      StartSessionEndpoint();
    }
    // Checked after Starvation has closed its own descriptors, which would otherwise count as
    // leaked.
    const bool kept = EndpointListens() || OpenDescriptors() != before;
    std::printf("%d left: %s\n", left, kept ? "leaked" : "clean");
    StopSessionEndpoint();
  }
  StartSessionEndpoint();
  std::printf("%s\n", EndpointListens() ? "listening" : "not listening");
  StopSessionEndpoint();
  return 0;
}

std::atomic<int> g_ticks{0};
void Tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { ++g_ticks; }

bool TicksWithin(int ticks, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (g_ticks < ticks && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return g_ticks >= ticks;
}

// The second timer is set while the timer thread sleeps with nothing to do: only its wake-up
// event tells it.
int Timer() {
  MMRESULT id = 0;
  {
    Starvation starved(0);
    id = timeSetEvent(10, 1, Tick, 0, TIME_ONESHOT);
  }
  std::printf("%s\n", id == 0 ? "refused" : "accepted");
  // If the first timer was accepted after all, its tick is awaited here so that it falls into base
  // and is not taken for a later timer's.
  if (id != 0) TicksWithin(1, std::chrono::seconds(2));
  const int base = g_ticks;
  for (int n = 1; n <= 2; ++n) {
    timeSetEvent(10, 1, Tick, 0, TIME_ONESHOT);
    // Ticks add up: from base 0, the first timer must bring the count to 1 and the second to 2,
    // each within two seconds.
    std::printf("%s\n", TicksWithin(base + n, std::chrono::seconds(2)) ? "ticked" : "silent");
  }
  return 0;
}

int Queue() {
  {
    Starvation starved(0);
    try {
      MessageQueueWakeFd();
      std::printf("made\n");
    } catch (const std::system_error& e) {
      std::printf("refused: %s\n", e.what());
    }
  }
  // Flushed before the wait, so this line is not lost if the process is ended while it hangs.
  std::fflush(stdout);
  std::thread poster([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets the loop wait first
    PostQuitMessage(0);
  });
  MSG msg;
  std::printf("%s\n", GetMessageA(&msg) == 0 ? "quit" : "message");
  poster.join();
  return 0;
}

}  // namespace

int RunStarved(const std::string& part) {
  if (part == "session") return Session();
  if (part == "timer") return Timer();
  if (part == "queue") return Queue();
  std::fprintf(stderr, "starved: unknown part %s\n", part.c_str());
  return 2;
}
