// The manager's start-up against the real driver chain: which states are reported, and whether
// the manager goes on to its tray loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "forms/forms.h"
#include "manager/driverlink/StatusTexts.h"
#include "manager/driverlink/startup.h"
#include "manager/driverlink/tbmainf.h"
#include "manager/shell/Mixctrl.h"
#include "manager/shell/about.h"
#include "manager/tests/card_machine.h"
#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "platform/user/user.h"
#include "testsupport/msgbox_recorder.h"

namespace {

// A notification area that takes the icon and asks the loop to end at once, so that a start-up
// that reaches its loop returns.
struct EndingTray : TrayPeer {
  int added = 0;
  int deleted = 0;
  bool refuse = false;  // a desktop without a notification area
  bool Add(const NOTIFYICONDATAA& data) override {
    if (refuse) return false;
    ++added;
    tip = data.szTip;
    callback = data.uCallbackMessage;
    PostQuitMessage(0);
    return true;
  }
  bool Modify(const NOTIFYICONDATAA&) override { return true; }
  bool Delete(const NOTIFYICONDATAA&) override { return ++deleted, true; }
  std::string tip;
  UINT callback = 0;
};

class StartupTest : public mgrtest::CardMachine {
 protected:
  void SetUp() override {
    Install(2);
    Application->Initialize();
    previous_ = SetTrayPeer(&tray_);
  }
  void TearDown() override {
    SetTrayPeer(previous_);
    Application->ResetState();
    frmMain = nullptr;
    MixControlWnd = nullptr;
    AboutBox = nullptr;
    exitRequested = false;
  }

  EndingTray tray_;
  TrayPeer* previous_ = nullptr;
};

TEST_F(StartupTest, ReportsTheStatesAndGoesOnOnlyWhenTheDriverIsReady) {
  struct Case {
    std::vector<std::string> states;  // DRIVER CARD1..CARD4
    std::vector<std::pair<int, std::int32_t>> reported;  // (context, code), in order
    bool starts;
  } cases[] = {
      {{"-17", "-25", "-25", "0", "0"}, {}, false},
      {{"-27", "-25", "1", "0", "0"}, {{0, -27}}, false},
      {{"1", "-30", "1", "0", "-25"}, {{1, -30}}, true},
      {{"-25", "-25", "0", "0", "0"}, {{1, -25}}, false},
      {{"-3", "1", "0", "0", "0"}, {{0, -3}}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"states"};
    args.insert(args.end(), c.states.begin(), c.states.end());
    Tarnctl(args);
    testsupport::MessageBoxRecorder boxes;
    const int addedBefore = tray_.added;
    EXPECT_EQ(StartManager(), 0);

    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), c.reported.size()) << c.states[0];
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto expected = DriverStateMessage(c.reported[i].first, c.reported[i].second);
      ASSERT_TRUE(expected.has_value());
      EXPECT_EQ(shown[i].text, expected->text);
      EXPECT_EQ(shown[i].caption, expected->caption);
      EXPECT_EQ(shown[i].flags, expected->flags);
    }
    EXPECT_EQ(tray_.added - addedBefore, c.starts ? 1 : 0) << c.states[0];
    TearDown();
    previous_ = SetTrayPeer(&tray_);
  }
  EXPECT_EQ(tray_.deleted, tray_.added) << "every icon added is deleted at the end";
  EXPECT_EQ(tray_.tip, kTrayTip);
  EXPECT_EQ(tray_.callback, WM_TRAY_NOTIFY);
}

// No card to work with, also when the first card's devnode handle cannot be opened while the
// second is there: the control window is still made whole, says so, and the manager ends.
class StartupWithoutAUsableFirstCard : public StartupTest,
                                       public testing::WithParamInterface<std::vector<std::vector<std::string>>> {};

TEST_P(StartupWithoutAUsableFirstCard, EndsWithTheDriverError) {
  for (const auto& command : GetParam()) Tarnctl(command);
  testsupport::MessageBoxRecorder boxes;
  StartManager();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Tarn 8 Midi Treiber konnte nicht geöffnet werden.");
  EXPECT_EQ(boxes.boxes()[0].caption, "Fehler");
  EXPECT_EQ(tray_.added, 0);
  EXPECT_TRUE(exitRequested);
  ASSERT_NE(MixControlWnd, nullptr);
  EXPECT_NE(MixControlWnd->Icon(), HICON{0}) << "the creation stopped at the device map";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupWithoutAUsableFirstCard,
    testing::Values(std::vector<std::vector<std::string>>{{"remove", "1"}, {"remove", "2"}},
                    std::vector<std::vector<std::string>>{{"remove", "1"}},
                    // the open of card 1's first pair (the devnode request) fails once
                    std::vector<std::vector<std::string>>{{"fail", "5", "1", "1-2"}}));

// The end stays silent; only the exit code tells the caller that the icon had nowhere to go.
TEST_F(StartupTest, ADesktopWithoutANotificationAreaEndsWithItsOwnExitCode) {
  tray_.refuse = true;
  testsupport::MessageBoxRecorder boxes;
  EXPECT_EQ(StartManager(), kNoNotificationAreaExit);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(tray_.added, 0);
}

TEST_F(StartupTest, ADamagedRegistryIsNamedOnStandardErrorBesideTheDriverError) {
  const auto registry = machine::Root() / "registry.db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(registry.string() + suffix);
  std::ofstream(registry) << std::string(4096, 'z');
  testsupport::MessageBoxRecorder boxes;
  testing::internal::CaptureStderr();
  StartManager();
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Tarn 8 Midi Treiber konnte nicht geöffnet werden.");
  EXPECT_NE(err.find("registry: " + registry.string() + ": "), std::string::npos) << err;
  EXPECT_NE(err.find("damaged"), std::string::npos) << err;
}

TEST_F(StartupTest, AnUnreachableDriverIsOneBoxAndTheEnd) {
  Tarnctl({"stop"});
  ASSERT_TRUE(DeleteFileA(machine::SystemDir() / "Tarndrv.DRV"));
  testsupport::MessageBoxRecorder boxes;
  StartManager();
  EXPECT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(tray_.added, 0);
}

}  // namespace
