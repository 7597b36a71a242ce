#include "testsupport/main/case_isolation.h"

#include <unistd.h>

#include <cstdlib>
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

std::map<std::string, std::string> CurrentEnvironment() {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return variables;
}

}  // namespace

bool AddCaseReset(std::function<void()> reset) {
  LayerResets().push_back(std::move(reset));
  return true;
}

CaseIsolation::CaseIsolation() : environment_(CurrentEnvironment()) {}

// A case that points the program at a display, a machine root or a program folder of its own
// leaves it so: later cases would start their toolkit on a display that is gone.
void CaseIsolation::RestoreEnvironment() const {
  for (const auto& [name, value] : CurrentEnvironment()) {
    if (!environment_.count(name)) unsetenv(name.c_str());
  }
  for (const auto& [name, value] : environment_) {
    const char* now = getenv(name.c_str());
    if (now == nullptr || value != now) setenv(name.c_str(), value.c_str(), 1);
  }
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
  RestoreEnvironment();
}

}  // namespace testsupport
