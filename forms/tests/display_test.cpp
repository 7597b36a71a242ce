// The look for a display before the toolkit starts, on a display server of the test's own.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "forms/display.h"
#include "testsupport/processes.h"
#include "testsupport/wait.h"

namespace {

using namespace std::chrono_literals;
using testsupport::VirtualDisplay;

// An environment variable set for one test and put back as it was after it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The variables the probe reads.
struct DisplayVariables {
  explicit DisplayVariables(const std::string& name) : display("DISPLAY", name) {}
  ScopedVariable display;
  ScopedVariable platform{"QT_QPA_PLATFORM", "xcb"};
};

// A bare X server resets when its last client leaves and refuses new ones meanwhile: if the
// probe were that last client, the toolkit connecting right after it would mostly be refused.
// Each start below: the probe, the toolkit's connection, the probe let go; then the program ends
// and the server resets before the next start.
TEST(DisplayProbe, TheToolkitReachesADisplayThatResetsWhenItsLastClientLeaves) {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is needed";
  VirtualDisplay display("320x240", VirtualDisplay::Reset::WhenLastClientLeaves);
  ASSERT_TRUE(display.Ready());
  const DisplayVariables variables(display.Name());
  int refused = 0;
  for (int start = 0; start < 50; ++start) {
    // The probe itself may meet the reset after the last start; it says so, and is asked again.
    ASSERT_TRUE(testsupport::WaitFor([] { return !MissingDisplay().has_value(); }, 5s)) << start;
    xcb_connection_t* toolkit = xcb_connect(display.Name().c_str(), nullptr);
    if (xcb_connection_has_error(toolkit) != 0) ++refused;
    ReleaseDisplayProbe();
    xcb_disconnect(toolkit);
  }
  EXPECT_EQ(refused, 0);
}

TEST(DisplayProbe, ADisplayThatIsNotThereIsNamed) {
  const DisplayVariables variables(":9876");
  const auto missing = MissingDisplay();
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(*missing, "a display is needed, and display :9876 cannot be reached");
}

}  // namespace
