/*
 * Add puts a header and its due time in a queue, and one thread takes them off the front as their
 * times come. The mutex guards the queue and the stop flag; Reset finishes the queued headers
 * early on the caller's thread.
 */
#include "driver/module/played_buffers.h"

#include <atomic>

#include "platform/user/user.h"

namespace tarndrv {

PlayedBuffers::PlayedBuffers(HWND window, std::uintptr_t hWave)
    : window_(window), hWave_(hWave), thread_([this] { Run(); }) {}

PlayedBuffers::~PlayedBuffers() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PlayedBuffers::Add(WAVEHDR* header, Clock::time_point due) {
  std::atomic_ref flags(header->dwFlags);
  // Set before the header is queued; afterwards the thread could mark it done first and this store
  // would undo that.
  flags.store((flags.load() & ~WHDR_DONE) | WHDR_INQUEUE);
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({header, due});
  }
  changed_.notify_all();
}

void PlayedBuffers::Done(WAVEHDR* header) {
  std::atomic_ref flags(header->dwFlags);
  // The flag changes before the post, so the window finds the header done when the message
  // arrives.
  flags.store((flags.load() & ~WHDR_INQUEUE) | WHDR_DONE);
  if (window_) PostMessageA(window_, MM_WOM_DONE, hWave_, reinterpret_cast<LPARAM>(header));
}

void PlayedBuffers::Reset() {
  std::lock_guard lock(mutex_);
  for (const Entry& e : queue_) Done(e.header);
  queue_.clear();
}

bool PlayedBuffers::Empty() {
  std::lock_guard lock(mutex_);
  return queue_.empty();
}

void PlayedBuffers::Run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    if (queue_.empty()) {
      changed_.wait(lock);
    } else if (Clock::now() < queue_.front().due) {
      changed_.wait_until(lock, queue_.front().due);
    } else {
      // Done comes before the pop under one lock, so Empty turns true only once the header is
      // finished.
      Done(queue_.front().header);
      queue_.pop_front();
    }
  }
}

}  // namespace tarndrv
