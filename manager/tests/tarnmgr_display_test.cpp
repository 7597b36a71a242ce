// The manager for real: on a virtual display of its own with a notification area, driven with the
// mouse and keys as a user would.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "manager/driverlink/ConfigChannel.h"
#include "manager/tests/manager_on_display.h"
#include "testsupport/child.h"
#include "testsupport/answer_box.h"
#include "testsupport/installed_machine.h"
#include "testsupport/no_room.h"
#include "testsupport/processes.h"
#include "testsupport/wait.h"

using namespace std::chrono_literals;
using ConfigBlockBytes = std::array<BYTE, 880>;

namespace {

using mgrtest::ManagerOnDisplay;
using mgrtest::Rect;

TEST_F(ManagerOnDisplay, DoubleClickShowsTheControlWindowAndExitFromTheMenuEndsIt) {
  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, Env());
  const auto icon = WaitForTrayIcon();
  EXPECT_FALSE(ControlWindowShown());
  EXPECT_TRUE(OpenControlWindowFromTray());

  Click(icon, "3");  // the menu "Open" / "Exit"; the last entry is "Exit"
  std::this_thread::sleep_for(500ms);
  Xdo({"key", "--delay", "80", "Up", "Return"});
  EXPECT_EQ(manager.Wait(10s), 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return !TrayIconCentre().has_value(); }, 5s)) << "icon left behind";
}

// "Open" while the control window is hidden, its normal state: chosen with the mouse and with
// the keys, it shows the window, and the manager runs on.
TEST_F(ManagerOnDisplay, OpenFromTheTrayMenuShowsTheControlWindow) {
  for (const bool byMouse : {true, false}) {
    testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, Env());
    const auto icon = WaitForTrayIcon();
    std::string menu;
    for (int attempt = 0; attempt < 3 && menu.empty(); ++attempt) {
      Click(icon, "3");
      testsupport::WaitFor([&] { return !(menu = PopupMenu(manager)).empty(); }, 3s);
    }
    ASSERT_FALSE(menu.empty()) << "the tray menu did not open";
    if (byMouse) {
      const Rect r = Geometry(menu);
      Click({r.x + r.w / 2, r.y + 12}, "1");  // the first entry, "Open"
    } else {
      Xdo({"key", "--delay", "80", "Down", "Return"});
    }
    EXPECT_TRUE(testsupport::WaitFor([&] { return ControlWindowShown(); }, 5s)) << "by mouse: " << byMouse;
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(manager.Running()) << "by mouse: " << byMouse;
    manager.Signal(SIGTERM);
    EXPECT_EQ(manager.Wait(10s), 0) << "by mouse: " << byMouse;
  }
}

// The system menu's standard entries on a real desktop: maximised, the control window stands at
// the screen's corner at its fixed size; minimised, a double-click on the tray icon brings it back.
TEST_F(ManagerOnDisplay, TheSystemMenuMaximisesAndMinimisesTheControlWindow) {
  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, Env());
  ASSERT_TRUE(OpenControlWindowFromTray());
  std::string control = WaitForWindow("Tarn 8 Midi");
  const Rect normal = Geometry(control);

  // The frame's corner at the screen's corner (a window manager may push the border off it).
  EXPECT_TRUE(ChooseFromSystemMenu(control, {"x"}, [&] {  // "Ma&ximieren"
    const Rect r = Geometry(control);
    return r.x <= FrameLeft(control) && r.y <= FrameTop(control);
  }));
  const Rect maximised = Geometry(control);
  EXPECT_EQ(maximised.w, normal.w);
  EXPECT_EQ(maximised.h, normal.h);

  EXPECT_TRUE(ChooseFromSystemMenu(control, {"n"}, [&] { return !ControlWindowShown(); }));  // "Mi&nimieren"
  EXPECT_TRUE(manager.Running());
  EXPECT_TRUE(OpenControlWindowFromTray());
  control = WaitForWindow("Tarn 8 Midi");
  EXPECT_EQ(Geometry(control).w, normal.w);
  EXPECT_EQ(Geometry(control).h, normal.h);
  manager.Signal(SIGTERM);
  EXPECT_EQ(manager.Wait(10s), 0);
}

// The end of the session while a box waits for a person: the box closes as its Cancel and the
// manager ends, as it does without a box.
TEST_F(ManagerOnDisplay, TheEndOfTheSessionEndsTheManagerWhileABoxIsOpen) {
  const struct {
    const char* box;
    const char* title;
    bool cardFault;
  } cases[] = {
      {"the About box", "Info", false},
      {"a report of a card's state, before any window", "Tarn 8 Midi Initialisierungsfehler", true},
  };
  for (const auto& c : cases) {
    if (c.cardFault) {
      ASSERT_EQ(machine_.Tarnctl({"states", "1", "-30", "1", "0", "0"}).exitCode, 0);
    }
    testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, Env());
    if (!c.cardFault) {
      ASSERT_TRUE(OpenControlWindowFromTray());
      // The last entry, " Info...", which has no key of its own.
      EXPECT_TRUE(ChooseFromSystemMenu(WaitForWindow("Tarn 8 Midi"), {"Up", "Return"}, [&] {
        return !Xdo({"search", "--onlyvisible", "--name", std::string("^") + c.title + "$"}).empty();
      }));
    }
    ASSERT_FALSE(WaitForWindow(c.title).empty()) << c.box;
    manager.Signal(SIGTERM);
    EXPECT_EQ(manager.Wait(10s), 0) << c.box;
    EXPECT_FALSE(TrayIconCentre().has_value()) << c.box;
  }
}

TEST_F(ManagerOnDisplay, TerminationEndsItCleanly) {
  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, Env());
  WaitForTrayIcon();
  manager.Signal(SIGTERM);
  EXPECT_EQ(manager.Wait(10s), 0);
  EXPECT_TRUE(testsupport::WaitFor([&] { return !TrayIconCentre().has_value(); }, 5s)) << "icon left behind";
}

// A disk that is full while the manager runs: closing its window at the top of the screen tells
// why the place is not kept, in a box whose frame is wholly on the screen, and Exit still ends it.
TEST_F(ManagerOnDisplay, OnAFullDiskTheBoxStaysOnTheScreenAndExitEndsTheManager) {
  std::optional<testsupport::Process> manager;
  {
    const NoRoomForFiles fullDisk;  // for the manager and what it starts
    manager.emplace(testsupport::ProgramPath("tarnmgr"), std::vector<std::string>{}, Env());
  }
  const auto icon = WaitForTrayIcon();
  ASSERT_TRUE(OpenControlWindowFromTray());
  const std::string window = WaitForWindow("Tarn 8 Midi");
  Xdo({"windowmove", "--sync", window, "300", "0"});
  Press(window, {"alt+F4"});

  const std::string box = WaitForWindow("Tarn 8 Midi Manager");
  ASSERT_FALSE(box.empty()) << "no box told of the placement";
  std::istringstream screen(Xdo({"getdisplaygeometry"}));
  int screenWidth = 0, screenHeight = 0;
  screen >> screenWidth >> screenHeight;
  const Rect client = Geometry(box);
  const Rect frame = FrameExtents(box);
  EXPECT_GE(client.y - frame.y, 0) << client << ", frame top " << frame.y;
  EXPECT_GE(client.x - frame.x, 0) << client;
  EXPECT_LE(client.x + client.w + frame.w, screenWidth) << client;
  EXPECT_LE(client.y + client.h + frame.h, screenHeight) << client;
  EXPECT_TRUE(testsupport::AnswerBox(desktop_->Name(), box, "Return"));
  EXPECT_TRUE(testsupport::WaitFor([&] { return !ControlWindowShown(); }, 5s));

  Click(icon, "3");  // the tray menu; its last entry is "Exit"
  ASSERT_TRUE(testsupport::WaitFor([&] { return !PopupMenu(*manager).empty(); }, 5s));
  Xdo({"key", "--delay", "80", "Up", "Return"});
  EXPECT_EQ(manager->Wait(10s), 0);
}

// --root chooses the machine over TARN_ROOT, here a machine where nothing is installed.
TEST_F(ManagerOnDisplay, TheRootOptionChoosesTheMachineItRunsOn) {
  const std::filesystem::path empty = machine_.root().path() / "elsewhere";
  std::filesystem::create_directory(empty);
  std::vector<std::string> env = Env();
  env.push_back("TARN_ROOT=" + empty.string());
  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {"--root", machine_.root().path().string()}, env);
  WaitForTrayIcon();
  manager.Signal(SIGTERM);
  EXPECT_EQ(manager.Wait(10s), 0);
}

TEST(ManagerCommandLine, HelpShowsTheUsageAndWhatItDoesNotTakeIsRefused) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, 0, "usage: tarnmgr [--root DIR]", ""},
      {{"-h"}, 0, "usage: tarnmgr [--root DIR]", ""},
      {{"--verbose"}, 2, "", "tarnmgr: unknown argument \"--verbose\"\nusage: tarnmgr [--root DIR]"},
      {{"--root"}, 2, "", "tarnmgr: --root needs a folder\nusage:"},
      {{"--root", "/nonexistent/tarn"}, 2, "", "/nonexistent/tarn"},
  };
  for (const auto& c : cases) {
    const testsupport::ChildResult r = testsupport::RunProgram("tarnmgr", c.args);
    const std::string args = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    EXPECT_EQ(r.exitCode, c.exitCode) << args;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << args << ": " << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << args << ": " << r.err;
    if (c.exitCode != 0) EXPECT_EQ(r.out, "") << args;
  }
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
  ASSERT_TRUE(Answer("Warning", "y"));
  ASSERT_TRUE(Answer("Error", "Return"));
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
