/*
 * Blocks the caller until a condition holds or a monotonic clock passes the deadline.
 */
#include "testsupport/wait.h"

#include <thread>

#include "platform/user/user.h"

namespace testsupport {

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so a zero timeout still gets one try.
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ProcessPendingMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace testsupport
