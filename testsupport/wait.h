// Waiting on a condition instead of fixed sleeps; messages of this process keep being handled.
#pragma once
#include <chrono>
#include <functional>

namespace testsupport {

// Polls pred (handling pending window messages in between) until it holds or timeout passes.
bool WaitFor(const std::function<bool()>& pred,
             std::chrono::milliseconds timeout = std::chrono::seconds(5));

}  // namespace testsupport
