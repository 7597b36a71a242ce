// The platform in a process that has run out of descriptors: what cannot be made fails at once
// and keeps nothing, and works again once descriptors are free. Each case runs in a child of its
// own, whose timer thread, message queue and session endpoint are still to be made.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace {

TEST(OutOfDescriptors, TheEndpointTimersAndQueueFailCleanlyAndRecover) {
  testsupport::TempMachineRoot root;
  struct Case {
    const char* part;
    const char* output;
  } cases[] = {
      // Before, a bound socket without a pipe to stop its thread was left listening unanswered.
      {"session", "1 left: clean\n2 left: clean\nlistening\n"},
      // Before, the timer thread slept on no event at all and missed every later timer.
      {"timer", "refused\nticked\nticked\n"},
      // Before, a wait for a message waited on no event at all, for ever.
      {"queue", "refused: cannot make the message queue's wake-up event: Too many open files\nquit\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' own checks of a thrown exception need what a starved process lacks.
    if (std::string(c.part) == "queue") continue;
#endif
    const auto run = testsupport::RunProgram("platform_test_child", {"starved", c.part}, 10000);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.output);
  }
}

}  // namespace
