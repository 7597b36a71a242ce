/*
 * Drives HandleDeviceRemoval with device-change events on a machine of two cards and checks both
 * its answer and what the configuration shows afterwards. The handler finds the card by its device
 * node, so SetUp writes the nodes into the configuration before it builds the device map. Results
 * are read back by running tarnctl, so they show what other programs see rather than this
 * process's memory. The last test lets tarnctl itself start the removal, with a window of this
 * process giving the answer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "manager/driverlink/DeviceMap.h"
#include "manager/driverlink/DeviceRemoval.h"
#include "manager/tests/card_machine.h"
#include "platform/shell/shell.h"
#include "platform/user/session.h"
#include "platform/user/user.h"
#include "testsupport/wait.h"

namespace {

// 8194 is 0x2002, so the unknown node 0x5A02 used below shares its low byte with card 2; a match
// on that byte alone would be caught.
constexpr DWORD kDevnode1 = 4097, kDevnode2 = 8194;

class DeviceRemoval : public mgrtest::CardMachine {
 protected:
  void SetUp() override {
    // The nodes must be installed before BuildDeviceMap, since the broadcasts below are matched
    // against them.
    Install(2, {"Card1Devnode=" + std::to_string(kDevnode1), "Card2Devnode=" + std::to_string(kDevnode2)});
    BuildDeviceMap();
    ASSERT_EQ(deviceMap.numCards, 2);
  }
  static std::string QueryRemoveOf(int card) {
    const std::string shown = Tarnctl({"config", "show", std::to_string(card)});
    const auto at = shown.find("QueryRemove ");
    // Skips the 12 characters of "QueryRemove " and stops at the line end, so "QueryRemove -1"
    // gives "-1". "?" means the entry is absent, which no expectation accepts.
    return at == std::string::npos ? "?" : shown.substr(at + 12, shown.find('\n', at) - at - 12);
  }
};

// A size of 12 covers the three DWORDs before the node but not the node itself, which lets a case
// send a header that ends too early.
DEV_BROADCAST_DEVNODE Broadcast(DWORD type, DWORD devnode, DWORD size = sizeof(DEV_BROADCAST_DEVNODE)) {
  return DEV_BROADCAST_DEVNODE{size, type, 0, devnode};
}

TEST_F(DeviceRemoval, OnlyAQueryForACardsDeviceNodeAnnouncesTheRemovalInRecordZero) {
  struct Case {
    const char* what;
    WPARAM event;
    std::optional<DEV_BROADCAST_DEVNODE> broadcast;
    bool cardLeaving;
  } cases[] = {
      {"removal complete", DBT_DEVICEREMOVECOMPLETE, Broadcast(DBT_DEVTYP_DEVNODE, kDevnode2), false},
      {"not a device node", DBT_DEVICEQUERYREMOVE, Broadcast(5, kDevnode2), false},
      {"a device node no card has", DBT_DEVICEQUERYREMOVE, Broadcast(DBT_DEVTYP_DEVNODE, 0x5A02), false},
      {"a header too short for a node", DBT_DEVICEQUERYREMOVE, Broadcast(DBT_DEVTYP_DEVNODE, kDevnode2, 12), false},
      {"no header", DBT_DEVICEQUERYREMOVE, std::nullopt, false},
      {"the second card", DBT_DEVICEQUERYREMOVE, Broadcast(DBT_DEVTYP_DEVNODE, kDevnode2), true},
  };
  // The granting case has to stay last: it leaves -1 in card 1's record and nothing here resets
  // it, while the cases before it expect 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const LPARAM lParam = c.broadcast ? reinterpret_cast<LPARAM>(&*c.broadcast) : 0;
    const DeviceRemovalAnswer answer = HandleDeviceRemoval(c.event, lParam);
    EXPECT_EQ(answer.result, 1);
    EXPECT_EQ(answer.cardLeaving, c.cardLeaving);
    // The announcement for card 2 appears in card 1's record; card 2's own entry stays 0.
    EXPECT_EQ(QueryRemoveOf(1), c.cardLeaving ? "-1" : "0");
    EXPECT_EQ(QueryRemoveOf(2), "0");
  }
}

TEST_F(DeviceRemoval, WithoutTheConfigurationTheCardStillLeaves) {
  const char* old = std::getenv("TARN_BIN_DIR");
  // Copied before setenv, which may invalidate the text getenv returned; afterwards the old
  // pointer serves just as a flag.
  const std::string saved = old ? old : "";
  const auto empty = std::filesystem::temp_directory_path() / ("tarn-nobin-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  setenv("TARN_BIN_DIR", empty.c_str(), 1);  // rundll cannot be started
  const auto broadcast = Broadcast(DBT_DEVTYP_DEVNODE, kDevnode1);
  const DeviceRemovalAnswer answer = HandleDeviceRemoval(DBT_DEVICEQUERYREMOVE, reinterpret_cast<LPARAM>(&broadcast));
  // Restored before the expectations, because QueryRemoveOf starts a program too. A variable that
  // was unset is unset again, not left as an empty string.
  if (old) {
    setenv("TARN_BIN_DIR", saved.c_str(), 1);
  } else {
    unsetenv("TARN_BIN_DIR");
  }
  std::filesystem::remove(empty);
  EXPECT_EQ(answer.result, 1);
  EXPECT_TRUE(answer.cardLeaving);
  // The announcement could not be written, yet the answer above still lets the card go.
  EXPECT_EQ(QueryRemoveOf(1), "0");
}

// tarnctl asks every program of the session, as the system does before a hot removal.
TEST_F(DeviceRemoval, TarnctlRemoveIsGrantedAndTheControlWindowGoes) {
  StopSessionEndpoint();  // an endpoint left by an earlier test listens on an earlier machine
  HWND controlWindow = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; }, false);
  const HWND mainWindow = CreateWindowHandle([&](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg != WM_DEVICECHANGE) return 0;
    const DeviceRemovalAnswer answer = HandleDeviceRemoval(w, l);
    // The control window goes before the answer is returned, so it no longer exists once tarnctl
    // learns that the removal is granted.
    if (answer.cardLeaving) DestroyWindow(controlWindow);
    return answer.result;
  });
  SHELLEXECUTEINFOA info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "tarnctl";
  info.lpParameters = "remove 2";
  ASSERT_TRUE(ShellExecuteExA(&info));
  // Polls with a zero timeout: one long blocking wait would keep this thread, which owns
  // mainWindow, from answering tarnctl's question.
  EXPECT_TRUE(testsupport::WaitFor([&] { return WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0; },
                                   std::chrono::seconds(10)));
  // Starts as a failure code, so an exit code that could not be read does not pass for 0.
  DWORD exitCode = 1;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &exitCode));
  CloseHandle(info.hProcess);
  EXPECT_EQ(exitCode, 0u);  // granted: the card has left
  EXPECT_FALSE(IsWindow(controlWindow));
  EXPECT_EQ(QueryRemoveOf(1), "-1");
  EXPECT_EQ(QueryRemoveOf(2), "0");
  EXPECT_NE(Tarnctl({"status"}).find("card 2 (removed)"), std::string::npos);
  DestroyWindow(mainWindow);
  StopSessionEndpoint();
}

}  // namespace
