// The uninstaller for real on a virtual display of its own, answered with key presses.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <thread>

#include "forms/display.h"
#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "testsupport/answer_box.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"
#include "testsupport/processes.h"

namespace fs = std::filesystem;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

class OnDisplay : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/xdotool")) {
      GTEST_SKIP() << "Xvfb and xdotool are needed";
    }
    display_.emplace();
    ASSERT_TRUE(display_->Ready());
    ASSERT_EQ(testsupport::RunProgram("tarn-setup", {"install"}).exitCode, 0);
  }

  std::vector<std::string> Env() const {
    return {"DISPLAY=" + display_->Name(), "QT_QPA_PLATFORM=xcb"};
  }

  std::string Xdo(const std::vector<std::string>& args) const {
    return Output("/usr/bin/xdotool", args, Env());
  }

  // The id of a shown window with this title other than `seen`, once there is one.
  std::string WaitForWindow(const std::string& title, const std::string& seen = "") const {
    // Generous: under the sanitizers and a full suite a program can be slow to show its first box.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::istringstream ids(Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}));
      for (std::string id; ids >> id;) {
        if (id != seen) return id;
      }
      std::this_thread::sleep_for(100ms);  // each look starts a program: not too often
    }
    return {};
  }

  void Press(const std::string& window, const std::string& key) const {
    EXPECT_TRUE(AnswerBox(display_->Name(), window, key)) << key;
  }

  // For a window that never showed: whether the program still runs (its own words, if any, are
  // in the test's output above).
  static std::string StateOf(Process& program) {
    if (program.Running()) return "the uninstaller runs but shows no such window";
    const auto code = program.Wait(std::chrono::milliseconds(0));
    return "the uninstaller ended with " + (code ? std::to_string(*code) : std::string("no exit code"));
  }

  void Screenshot(const std::string& name) const {
    const fs::path dir = UNINSTALLER_SCREENSHOT_DIR;
    fs::create_directories(dir);
    Output("/usr/bin/import", {"-display", display_->Name(), "-window", "root",
                               (dir / ("e2e-" + name + ".png")).string()});
  }

  int Status() const { return testsupport::RunProgram("tarn-setup", {"status"}).exitCode; }

  testsupport::TempMachineRoot root_;
  std::optional<VirtualDisplay> display_;
};

// A test's own look at the screen (xdotool) may be the display's last client: the display must
// take the next one right after it has left, every time.
TEST_F(OnDisplay, TheDisplayTakesEachClientRightAfterTheLastOneLeft) {
  setenv("DISPLAY", display_->Name().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int refused = 0;
  for (int probe = 0; probe < 500; ++probe) {
    refused += MissingDisplay().has_value() ? 1 : 0;
    ReleaseDisplayProbe();
  }
  EXPECT_EQ(refused, 0);
}

TEST_F(OnDisplay, RemovalRunsToTheRestartQuestion) {
  FileInUse mixer(machine::WindowsDir() / "Tarndrvmix.ini");  // gives the note half-way
  Process uninstaller(testsupport::ProgramPath("tarnuninst"), {}, Env(), false);

  const std::string warning = WaitForWindow("Warning");
  ASSERT_FALSE(warning.empty()) << StateOf(uninstaller);
  Screenshot("1-warning");
  Press(warning, "y");

  const std::string note = WaitForWindow("Info");
  ASSERT_FALSE(note.empty());
  Screenshot("2-note");
  Press(note, "Return");

  const std::string question = WaitForWindow("Info", note);
  ASSERT_FALSE(question.empty());
  Screenshot("3-restart");
  Press(question, "n");

  EXPECT_EQ(uninstaller.Wait(30s), 0);
  EXPECT_EQ(Status(), 1);  // only the mixer settings, held in use, are left
  EXPECT_TRUE(fs::exists(machine::WindowsDir() / "Tarndrvmix.ini"));
}

TEST_F(OnDisplay, DriverModuleInUseChangesNothing) {
  FileInUse module(machine::SystemDir() / "Tarndrv.DRV");  // as a running manager holds it
  Process uninstaller(testsupport::ProgramPath("tarnuninst"), {}, Env(), false);

  const std::string warning = WaitForWindow("Warning");
  ASSERT_FALSE(warning.empty()) << StateOf(uninstaller);
  Press(warning, "y");

  const std::string error = WaitForWindow("Error");
  ASSERT_FALSE(error.empty());
  Screenshot("4-in-use");
  Press(error, "Return");

  EXPECT_EQ(uninstaller.Wait(30s), 1);
  EXPECT_EQ(Status(), 0);
}

}  // namespace
