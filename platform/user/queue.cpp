#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/user/queue_internal.h"
#include "platform/user/session.h"
#include "platform/user/user.h"

namespace {

struct Window {
  std::shared_ptr<WindowProc> proc;
  bool topLevel = false;
};

struct Entry {
  MSG msg;
  std::function<void()> task;  // internal work for the UI thread; msg unused when set
};

// One queue per process: every program has a single user-interface thread.
class Queue {
 public:
  // Without its wake-up event a waiting thread would never learn of a message: the queue is
  // not made, and the program's first use of it fails with the reason (and tries again later).
  Queue() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd_ < 0) {
      throw std::system_error(errno, std::generic_category(), "cannot make the message queue's wake-up event");
    }
  }

  void Push(Entry e) {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) Signal();
    entries_.push_back(std::move(e));
  }

  void PushFront(Entry e) {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) Signal();
    entries_.push_front(std::move(e));
  }

  bool Pop(Entry& out) {
    std::lock_guard lock(mutex_);
    if (entries_.empty()) return false;
    out = std::move(entries_.front());
    entries_.pop_front();
    if (entries_.empty()) Drain();
    return true;
  }

  void Wait() {
    pollfd p{wakeFd_, POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
  }

  int fd() const { return wakeFd_; }

  HWND Add(WindowProc proc, bool topLevel) {
    std::lock_guard lock(mutex_);
    // Handles stay below 0x10000 so that the 16-bit handle of a window is the window itself.
    for (int tries = 0; tries < 0xFFFF; ++tries) {
      HWND h = next_;
      next_ = next_ >= 0xFFFF ? 1 : next_ + 1;
      if (!windows_.contains(h)) {
        windows_[h] = Window{std::make_shared<WindowProc>(std::move(proc)), topLevel};
        return h;
      }
    }
    return 0;
  }

  bool Remove(HWND h) {
    std::lock_guard lock(mutex_);
    return windows_.erase(h) > 0;
  }

  std::shared_ptr<WindowProc> Proc(HWND h) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(h);
    return it == windows_.end() ? nullptr : it->second.proc;
  }

  bool Exists(HWND h) {
    std::lock_guard lock(mutex_);
    return windows_.contains(h);
  }

  std::vector<HWND> TopLevel() {
    std::lock_guard lock(mutex_);
    std::vector<HWND> out;
    for (const auto& [h, w] : windows_) {
      if (w.topLevel) out.push_back(h);
    }
    return out;
  }

 private:
  void Signal() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
  }
  void Drain() {
    std::uint64_t v;
    [[maybe_unused]] auto n = read(wakeFd_, &v, sizeof v);
  }

  std::mutex mutex_;
  std::deque<Entry> entries_;
  std::map<HWND, Window> windows_;
  HWND next_ = 1;
  int wakeFd_;
};

Queue& TheQueue() {
  static Queue* q = new Queue;  // lives for the whole process, also for late timer threads
  return *q;
}

}  // namespace

namespace user_internal {

void PostTask(std::function<void()> task) { TheQueue().Push(Entry{MSG{}, std::move(task)}); }

std::vector<HWND> TopLevelWindows() { return TheQueue().TopLevel(); }

}  // namespace user_internal

HWND CreateWindowHandle(WindowProc proc, bool topLevel) {
  const HWND h = TheQueue().Add(std::move(proc), topLevel);
  if (h != 0 && topLevel) StartSessionEndpoint();
  return h;
}

BOOL DestroyWindow(HWND hwnd) {
  auto proc = TheQueue().Proc(hwnd);
  if (!proc) return 0;
  (*proc)(hwnd, WM_DESTROY, 0, 0);
  return TheQueue().Remove(hwnd) ? 1 : 0;
}

BOOL IsWindow(HWND hwnd) { return TheQueue().Exists(hwnd) ? 1 : 0; }

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd != 0 && !TheQueue().Exists(hwnd)) return 0;
  TheQueue().Push(Entry{MSG{hwnd, msg, wParam, lParam}, nullptr});
  return 1;
}

void PostQuitMessage(int exitCode) {
  TheQueue().Push(Entry{MSG{0, WM_QUIT, static_cast<WPARAM>(exitCode), 0}, nullptr});
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto proc = TheQueue().Proc(hwnd);
  return proc ? (*proc)(hwnd, msg, wParam, lParam) : 0;
}

BOOL PeekMessageA(MSG* msg, bool remove) {
  // An internal task (a broadcast from another program) runs here and is handed out as WM_NULL,
  // so that a loop waiting for a message gets to look at its flags again.
  Entry e;
  if (!TheQueue().Pop(e)) return 0;
  if (e.task) {
    e.task();
    *msg = MSG{};
    return 1;
  }
  *msg = e.msg;
  if (!remove) TheQueue().PushFront(std::move(e));
  return 1;
}

BOOL GetMessageA(MSG* msg) {
  while (!PeekMessageA(msg, true)) TheQueue().Wait();
  return msg->message == WM_QUIT ? 0 : 1;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg->hwnd == 0) return 0;
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

bool HandleOneMessage(bool wait) {
  MSG msg;
  if (wait) {
    if (!GetMessageA(&msg)) return false;
  } else if (!PeekMessageA(&msg, true)) {
    return true;
  } else if (msg.message == WM_QUIT) {
    return false;
  }
  DispatchMessageA(&msg);
  return true;
}

void ProcessPendingMessages() {
  MSG msg;
  while (PeekMessageA(&msg, true)) {
    if (msg.message == WM_QUIT) return;
    DispatchMessageA(&msg);
  }
}

int MessageQueueWakeFd() { return TheQueue().fd(); }

void Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
