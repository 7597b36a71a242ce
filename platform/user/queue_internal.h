// Internals of the message queue shared by the user module's files.
#pragma once
#include <functional>
#include <vector>

#include "platform/user/user.h"

namespace user_internal {

// Runs task on the user-interface thread at its turn in the queue.
void PostTask(std::function<void()> task);
// Top-level windows currently alive, in creation order.
std::vector<HWND> TopLevelWindows();

}  // namespace user_internal
