// The manager for real: on a virtual display of its own with a notification area, driven with the
// mouse and keys as a user would.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "manager/driverlink/ConfigChannel.h"
#include "manager/tests/manager_on_display.h"
#include "testsupport/installed_machine.h"
#include "testsupport/processes.h"
#include "testsupport/wait.h"

using namespace std::chrono_literals;
using ConfigBlockBytes = std::array<BYTE, 880>;

namespace {

using mgrtest::ManagerOnDisplay;

TEST_F(ManagerOnDisplay, DoubleClickShowsTheControlWindowAndExitFromTheMenuEndsIt) {
  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, Env());
  const auto icon = WaitForTrayIcon();
  EXPECT_FALSE(ControlWindowShown());

  // An icon that has just been docked may miss the first clicks, as it may for a person.
  bool shown = false;
  for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
    Click(icon, "1", 2);
    shown = testsupport::WaitFor([&] { return ControlWindowShown(); }, 4s);
  }
  EXPECT_TRUE(shown);

  Click(icon, "3");  // the menu "Open" / "Exit"; the last entry is "Exit"
  std::this_thread::sleep_for(500ms);
  Xdo({"key", "Up", "Return"});
  EXPECT_EQ(manager.Wait(10s), 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return !TrayIconCentre().has_value(); }, 5s)) << "icon left behind";
}

TEST_F(ManagerOnDisplay, TerminationEndsItCleanly) {
  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, Env());
  WaitForTrayIcon();
  manager.Signal(SIGTERM);
  EXPECT_EQ(manager.Wait(10s), 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return !TrayIconCentre().has_value(); }, 5s)) << "icon left behind";
}

TEST_F(ManagerOnDisplay, RemovingTheSecondCardAnnouncesItInRecordZeroAndEndsTheManager) {
  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, Env());
  WaitForTrayIcon();
  const auto removal = machine_.Tarnctl({"remove", "2"});
  EXPECT_EQ(removal.exitCode, 0) << removal.err;
  EXPECT_EQ(manager.Wait(10s), 0);

  ConfigBlockBytes block{};
  ASSERT_TRUE(ConfigRequest(CFG_GETCONFIG, block.data(), static_cast<DWORD>(block.size())));
  auto queryRemove = [&](int record) {
    std::int32_t v;
    std::memcpy(&v, block.data() + record * 220, sizeof v);
    return v;
  };
  EXPECT_EQ(queryRemove(0), -1);
  EXPECT_EQ(queryRemove(1), 0);
}

TEST_F(ManagerOnDisplay, TheUninstallerFindsTheDriverInUseWhileTheManagerRuns) {
  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, Env());
  WaitForTrayIcon();  // the device map is built: the manager holds the driver module
  testsupport::Process uninstaller(testsupport::ProgramPath("tarnuninst"), {}, Env());
  const std::string warning = WaitForWindow("Warning");
  ASSERT_FALSE(warning.empty());
  Xdo({"windowfocus", "--sync", warning});
  Xdo({"key", "y"});
  const std::string error = WaitForWindow("Error");
  ASSERT_FALSE(error.empty());
  Xdo({"windowfocus", "--sync", error});
  Xdo({"key", "Return"});
  EXPECT_EQ(uninstaller.Wait(20s), 1);
  EXPECT_EQ(testsupport::RunProgram("tarn-setup", {"status"}).exitCode, 0) << "nothing was removed";
  EXPECT_TRUE(manager.Running());
}

// make run on a desktop without a notification area: the manager ends at once, and the script
// says why and fails instead of telling the user to look for the icon.
TEST(RunScript, ADesktopWithoutANotificationAreaIsNamedAndFails) {
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is needed";
  testsupport::InstalledMachine machine(1);
  testsupport::VirtualDisplay display;  // a bare X server: no notification area
  ASSERT_TRUE(display.Ready());
  const std::string bin = std::filesystem::path(testsupport::ProgramPath("tarnmgr")).parent_path();
  const std::string command = "cd '" TARN_SOURCE_DIR "' && env -u QT_QPA_PLATFORM DISPLAY=" + display.Name() +
                              " TARN_BIN_DIR='" + bin + "' scripts/run 2>&1 >/dev/null; echo \"exit $?\"";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string printed;
  for (char buf[256]; std::fgets(buf, sizeof buf, pipe) != nullptr;) printed += buf;
  pclose(pipe);
  // The toolkit may add lines of its own before.
  const std::string expected =
      "The desktop has no notification area: tarnmgr cannot show its icon and has ended.\nexit 3\n";
  EXPECT_TRUE(printed.ends_with(expected)) << printed;
}

}  // namespace
