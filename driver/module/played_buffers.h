// The buffers an output stream has handed to the card and not yet played: each becomes done when
// the card has played it (WHDR_DONE set, MM_WOM_DONE posted to the stream's window), on a thread
// that sleeps until the next one is due.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/winmm/wave.h"

namespace tarndrv {

class PlayedBuffers {
 public:
  using Clock = std::chrono::steady_clock;
  PlayedBuffers(HWND window, std::uintptr_t hWave);
  ~PlayedBuffers();
  PlayedBuffers(const PlayedBuffers&) = delete;
  PlayedBuffers& operator=(const PlayedBuffers&) = delete;

  // The header is queued from now on and done at `due`.
  void Add(WAVEHDR* header, Clock::time_point due);
  // Every queued header is done now.
  void Reset();
  bool Empty();

 private:
  struct Entry {
    WAVEHDR* header;
    Clock::time_point due;
  };
  void Run();
  void Done(WAVEHDR* header);

  HWND window_;
  std::uintptr_t hWave_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Entry> queue_;  // in order of due times: a stream plays its buffers in order
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace tarndrv
