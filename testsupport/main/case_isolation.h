// Every test program runs its cases in one process, in any order and repeatedly: what a case leaves
// in the process's state is reset here, after each case, in one place.
#pragma once
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// Resets process-wide state after each case (the fixture is gone by then): first what the
// program's layers added with AddCaseReset, then the platform's: messages left in the queue, the
// wave layer's drivers, the timers' clock, the session endpoint and its end; and the environment
// goes back to what the program started with.
class CaseIsolation : public ::testing::EmptyTestEventListener {
 public:
  CaseIsolation();
  void OnTestEnd(const ::testing::TestInfo& test) override;

 private:
  void RestoreEnvironment() const;

  std::map<std::string, std::string> environment_;  // as the program started
};

// Adds a reset of a layer above the platform; run after each case, before the platform's own.
// Returns true, so that a layer's test support can register itself while the program loads.
bool AddCaseReset(std::function<void()> reset);

}  // namespace testsupport
