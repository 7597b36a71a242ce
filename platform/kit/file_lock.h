// An exclusive lock on a file, shared by the processes that take it, held while the object lives.
#pragma once
#include <filesystem>

#include "platform/kit/unique_fd.h"

namespace kit {

class FileLock {
 public:
  enum class Create { kNo, kYes };
  // Waits for the lock. Without kYes a file that is gone stays gone, and nothing is held.
  FileLock(const std::filesystem::path& path, Create create);
  bool held() const { return static_cast<bool>(fd_); }

 private:
  UniqueFd fd_;  // closing it releases the lock
};

}  // namespace kit
