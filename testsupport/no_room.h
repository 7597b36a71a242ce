// A full disk for this process and the programs it starts: no file grows past a few bytes (a write
// beyond fails with EFBIG instead of ending the process), until the guard goes.
#pragma once
#include <signal.h>
#include <sys/resource.h>

class NoRoomForFiles {
 public:
  NoRoomForFiles() {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit tight = old_;
    tight.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &tight);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);
  }
  ~NoRoomForFiles() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, oldHandler_);
  }
  NoRoomForFiles(const NoRoomForFiles&) = delete;
  NoRoomForFiles& operator=(const NoRoomForFiles&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = SIG_DFL;
};
