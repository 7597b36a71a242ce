// The manager for real: on a virtual display of its own with a notification area, driven with the
// mouse and keys as a user would.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "manager/driverlink/ConfigChannel.h"
#include "testsupport/installed_machine.h"
#include "testsupport/processes.h"
#include "testsupport/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ConfigBlockBytes = std::array<BYTE, 880>;

namespace {

class ManagerOnDisplay : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/trayer"}) {
      if (!fs::exists(tool)) GTEST_SKIP() << tool << " is needed";
    }
    display_.emplace();
    ASSERT_TRUE(display_->Ready());
    tray_.emplace("/usr/bin/trayer", std::vector<std::string>{"--edge", "bottom", "--align", "right",
                                                              "--widthtype", "request", "--height", "24"},
                  Env());
    ASSERT_TRUE(testsupport::WaitFor([&] { return !Xdo({"search", "--name", "^panel$"}).empty(); }, 10s));
  }

  std::vector<std::string> Env() const { return {"DISPLAY=" + display_->Name(), "QT_QPA_PLATFORM=xcb"}; }

  std::string Xdo(const std::vector<std::string>& args) const {
    return testsupport::Output("/usr/bin/xdotool", args, Env());
  }

  // Whether the notification area holds an icon: it is as wide as its icons.
  std::optional<std::pair<int, int>> TrayIconCentre() const {
    std::istringstream out(Xdo({"search", "--name", "^panel$", "getwindowgeometry", "--shell"}));
    int x = 0, y = 0, w = 0, h = 0;
    for (std::string line; std::getline(out, line);) {
      std::sscanf(line.c_str(), "X=%d", &x);
      std::sscanf(line.c_str(), "Y=%d", &y);
      std::sscanf(line.c_str(), "WIDTH=%d", &w);
      std::sscanf(line.c_str(), "HEIGHT=%d", &h);
    }
    if (w < 16) return std::nullopt;
    return std::make_pair(x + w / 2, y + h / 2);
  }

  std::pair<int, int> WaitForTrayIcon() const {
    std::optional<std::pair<int, int>> at;
    EXPECT_TRUE(testsupport::WaitFor([&] { return (at = TrayIconCentre()).has_value(); }, 20s));
    return at.value_or(std::make_pair(0, 0));
  }

  std::string WaitForWindow(const std::string& title) const {
    std::string id;
    testsupport::WaitFor([&] {
      std::istringstream ids(Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}));
      return static_cast<bool>(ids >> id);
    }, 20s);
    return id;
  }

  bool ControlWindowShown() const { return !Xdo({"search", "--onlyvisible", "--name", "^Tarn 8 Midi$"}).empty(); }

  void Click(std::pair<int, int> at, const std::string& button, int count = 1) const {
    Xdo({"mousemove", std::to_string(at.first), std::to_string(at.second), "click", "--repeat",
         std::to_string(count), "--delay", "80", button});
  }

  testsupport::InstalledMachine machine_;
  std::optional<testsupport::VirtualDisplay> display_;
  std::optional<testsupport::Process> tray_;
};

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

}  // namespace
