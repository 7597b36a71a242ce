#include "testsupport/main/case_isolation.h"

#include <vector>

#include "platform/user/session.h"
#include "platform/user/user.h"
#include "platform/winmm/timer.h"
#include "platform/winmm/wave.h"

namespace testsupport {
namespace {

std::vector<std::function<void()>>& LayerResets() {
  static std::vector<std::function<void()>> resets;
  return resets;
}

}  // namespace

bool AddCaseReset(std::function<void()> reset) {
  LayerResets().push_back(std::move(reset));
  return true;
}

void CaseIsolation::OnTestEnd(const ::testing::TestInfo&) {
  for (const auto& reset : LayerResets()) reset();
  // Messages a case posted and did not handle (a quit among them) are not the next case's.
  ProcessPendingMessages();
  // A later case installs or deletes its own drivers in its own machine root.
  winmm::ResetDrivers();
  winmm::UseRealClock();
  // The endpoint listens in the runtime folder of the case's machine root; the next window of a
  // later case starts one in its own.
  StopSessionEndpoint();
  BeginSessionForTests();
}

}  // namespace testsupport
