// The configuration channel's words against the service, and where the records are kept.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "driver/tests/card_service_fixture.h"
#include "platform/files/machine.h"
#include "platform/profile/profile.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace tarn::test {
namespace {

using ConfigTest = CardServiceTest;
using Block = std::array<std::uint8_t, proto::kConfigBlockSize>;

// The fill value makes an entry that the service did not write stand out, where a zero would pass
// for a real state.
std::array<std::int32_t, 5> GetStates(cardclient::CardClient& client) {
  std::array<std::int32_t, 5> states{};
  states.fill(0x55555555);
  EXPECT_EQ(client.Config(CFG_GETSTATES, states.data(), sizeof(StateArray)), proto::kOk);
  return states;
}

std::int32_t Reconfigurable(cardclient::CardClient& client) {
  std::int32_t answer = 0;
  EXPECT_EQ(client.Config(CFG_RECONFIGURABLE, &answer, sizeof answer), proto::kOk);
  return answer;
}

// Consecutive bytes differ by 7, and the sequence repeats only after 256 bytes. Records 220 bytes
// apart therefore differ too: the first starts with 3, the second with 7 (220 * 7 + 3, modulo
// 256), so a swapped record is noticed.
Block PatternBlock() {
  Block block;
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return block;
}

TEST_F(ConfigTest, StatesComeFromHardwareIniAndFromTarnctl) {
  WriteHardwareIni("[Hardware]\nCards=3\nCard2State=-30\n");
  auto client = Connect();
  // The driver's state comes first, then the four card slots. With three cards and a state given
  // for card 2, the others read 1 and the empty fourth slot reads 0.
  EXPECT_EQ(GetStates(*client), (std::array<std::int32_t, 5>{1, 1, -30, 1, 0}));
  auto run = testsupport::RunProgram("tarnctl", {"states", "-17", "1", "-3", "0", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The connection opened before the change sees the new states without connecting again.
  EXPECT_EQ(GetStates(*client), (std::array<std::int32_t, 5>{-17, 1, -3, 0, 0}));
}

// One client asks while another holds the handles, so the answer must reflect streams of other
// programs. Output and input streams are both tried.
TEST_F(ConfigTest, ReconfigurableIsZeroOnlyWhileAnAudioStreamIsOpen) {
  auto client = Connect();
  auto app = Connect();
  std::uint32_t control = 0, stream = 0;
  ASSERT_EQ(app->Open(proto::kOut, 1, 0, proto::kControl, control), proto::kOk);
  EXPECT_NE(Reconfigurable(*client), 0);  // a control handle is no application using the card
  ASSERT_EQ(app->Open(proto::kOut, 1, 0, proto::kAudio, stream), proto::kOk);
  EXPECT_EQ(Reconfigurable(*client), 0);
  ASSERT_EQ(app->Close(stream), proto::kOk);
  EXPECT_NE(Reconfigurable(*client), 0);
  ASSERT_EQ(app->Open(proto::kIn, 0, 3, proto::kAudio, stream), proto::kOk);
  EXPECT_EQ(Reconfigurable(*client), 0);
  // The stream is not closed first: losing the client has to release it. The wait is needed
  // because the answer does not change at once.
  app.reset();  // the service learns of this a moment later
  EXPECT_TRUE(testsupport::WaitFor([&] { return Reconfigurable(*client) != 0; }));
}

TEST_F(ConfigTest, RecordsComeBackByteForByteAndSurviveARestart) {
  // A foreign entry in the same file, checked at the end to show that storing the records leaves
  // it alone.
  WritePrivateProfileStringA("Other", "Keep", "me", "system.ini");
  const Block sent = PatternBlock();
  {
    auto client = Connect();
    Block block = sent;
    ASSERT_EQ(client->Config(CFG_SETCONFIG, block.data(), block.size()), proto::kOk);
    EXPECT_EQ(block, sent);  // the reply of setconfig is the configuration taken over
    // Settings made on the fly must not alter the stored records, so the read that follows still
    // expects the block as sent.
    std::uint8_t onTheFly[sizeof(OnTheFlyRecord)] = {};
    onTheFly[40] = 3;
    onTheFly[44] = 50;
    ASSERT_EQ(client->Config(CFG_SETCONFIG_ONTHEFLY, onTheFly, sizeof onTheFly), proto::kOk);
    block.fill(0);
    ASSERT_EQ(client->Config(CFG_GETCONFIG, block.data(), block.size()), proto::kOk);
    EXPECT_EQ(block, sent);
  }
  // The first client is gone by now and the service's process has ended. The records read next can
  // only come from what was stored.
  StopService();
  auto client = Connect();
  Block block{};
  ASSERT_EQ(client->Config(CFG_GETCONFIG, block.data(), block.size()), proto::kOk);
  EXPECT_EQ(block, sent);
  char keep[8];
  GetPrivateProfileStringA("Other", "Keep", "", keep, sizeof keep, "system.ini");
  EXPECT_STREQ(keep, "me");
}

// A long-lived system.ini holds far more section names than a small buffer takes; the driver's
// own section comes after all of them.
TEST_F(ConfigTest, RecordsSurviveARestartAmongThousandsOfForeignSections) {
  {
    std::ofstream ini(machine::WindowsDir() / "system.ini");
    // The names alone come to 82,890 characters with one terminator each, more than a buffer of
    // 65,535 holds. The enclosing block closes the file before the service starts.
    for (int i = 0; i < 3000; ++i) ini << "[Foreign driver section " << i << "]\nKey=value\n";
  }
  const Block sent = PatternBlock();
  {
    auto client = Connect();
    Block block = sent;
    ASSERT_EQ(client->Config(CFG_SETCONFIG, block.data(), block.size()), proto::kOk);
  }
  StopService();
  auto client = Connect();
  Block block{};
  ASSERT_EQ(client->Config(CFG_GETCONFIG, block.data(), block.size()), proto::kOk);
  EXPECT_EQ(block, sent);
}

// Puts one good record, one short one and one in a section with a similar name into the file
// before the service first starts. The section "Tarndrv Settings" is accepted, "TarndrvX" is not.
TEST_F(ConfigTest, RecordsAreReadFromAnySectionOfTheFamilyAndBadOnesFallBack) {
  const Block pattern = PatternBlock();
  std::string hex;
  char byte[3];
  for (std::size_t i = 0; i < proto::kConfigRecordSize; ++i) {
    // Takes the second record of the pattern, the one for card 2, as lower-case digits; reading
    // must accept them although tarnctl prints upper case.
    std::snprintf(byte, sizeof byte, "%02x", pattern[proto::kConfigRecordSize + i]);
    hex += byte;
  }
  WritePrivateProfileStringA("Tarndrv Settings", "Card2", hex.c_str(), "system.ini");
  WritePrivateProfileStringA("Tarndrv", "Card3", "00FF", "system.ini");       // too short
  WritePrivateProfileStringA("TarndrvX", "Card1", hex.c_str(), "system.ini");  // not ours
  auto client = Connect();
  Block block{};
  ASSERT_EQ(client->Config(CFG_GETCONFIG, block.data(), block.size()), proto::kOk);
  // Bytes 220 to 439 are the record of card 2.
  EXPECT_TRUE(std::equal(block.begin() + 220, block.begin() + 440, pattern.begin() + 220));
  // Card 1 and card 3 kept their defaults: Kerning 1, Preload 10.
  EXPECT_EQ(block[112], 1);
  EXPECT_EQ(block[116], 10);
  // Card 3's record starts at 440. Its stored text "00FF" is only two bytes long, so the default
  // stays.
  EXPECT_EQ(block[440 + 112], 1);
}

// The buffer starts with a 9 so that the last check can show that a refused request leaves it
// untouched.
TEST_F(ConfigTest, WrongSizesAndUnknownCodesAreRefused) {
  auto client = Connect();
  std::uint8_t block[proto::kConfigBlockSize] = {9};
  EXPECT_EQ(client->Config(CFG_GETCONFIG, block, 20), proto::kBadRequest);
  EXPECT_EQ(client->Config(0x4006, block, 4), proto::kBadRequest);
  EXPECT_EQ(block[0], 9);
}

// Follows a handle opened before the removal: its messages fail with kMmNoDriver, yet it can still
// be closed. New opens on the card are refused while card 1 goes on working. Card 2 on the command
// line is index 1 here, so the mask falls from 3 to 1.
TEST_F(ConfigTest, ARemovalThatIsGrantedTakesTheCardAway) {
  auto client = Connect();
  const std::uint32_t out = OpenControl(*client, proto::kOut, 1, 0);
  auto run = testsupport::RunProgram("tarnctl", {"remove", "2"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  proto::HardwareReply hw{};
  ASSERT_EQ(client->GetHardware(hw), proto::kOk);
  EXPECT_EQ(hw.presentMask, 1u);
  std::uint32_t handle = 0;
  EXPECT_EQ(client->Open(proto::kIn, 1, 0, proto::kControl, handle), proto::kMmBadDeviceId);
  EXPECT_EQ(Send(*client, out, WODM_GETVOLUME), proto::kMmNoDriver);
  EXPECT_EQ(client->Close(out), proto::kOk);
  EXPECT_EQ(client->Open(proto::kIn, 0, 0, proto::kControl, handle), proto::kOk);
  // A card that is already gone cannot be removed again, and tarnctl reports this with exit code
  // 1.
  auto again = testsupport::RunProgram("tarnctl", {"remove", "2"});
  EXPECT_EQ(again.exitCode, 1);
  StopService();
  auto restarted = Connect();
  ASSERT_EQ(restarted->GetHardware(hw), proto::kOk);
  // The removal lasts only as long as the service process; a new one finds both cards again.
  EXPECT_EQ(hw.presentMask, 3u);
}

}  // namespace
}  // namespace tarn::test

#include <future>

#include "platform/user/user.h"
#include "testsupport/wait.h"

namespace tarn::test {
namespace {

TEST_F(ConfigTest, ARemovalThatIsDeniedLeavesTheCardInPlace) {
  auto client = Connect();
  std::uint32_t askedFor = 0;
  // Plays a program that objects: it denies the removal query, notes which device was asked about,
  // and answers 1 to every other message.
  const HWND window = CreateWindowHandle([&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg != WM_DEVICECHANGE || wParam != DBT_DEVICEQUERYREMOVE) return 1;
    askedFor = reinterpret_cast<const DEV_BROADCAST_DEVNODE*>(lParam)->dbcd_devnode;
    return BROADCAST_QUERY_DENY;
  });
  // The command runs on another thread so that the test can limit the wait to 15 seconds.
  auto run = std::async(std::launch::async,
                        [] { return testsupport::RunProgram("tarnctl", {"remove", "1"}); });
  ASSERT_TRUE(testsupport::WaitFor(
      [&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
      std::chrono::seconds(15)));
  const auto result = run.get();
  // The window has to exist until the command has finished, or there would be nobody to deny the
  // query.
  DestroyWindow(window);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("denied"), std::string::npos) << result.err;
  // Shows that the query reached the window and named card 1's device; askedFor would still be 0
  // if the command had failed before asking.
  EXPECT_EQ(askedFor, 0x00005A01u);
  proto::HardwareReply hw{};
  ASSERT_EQ(client->GetHardware(hw), proto::kOk);
  EXPECT_EQ(hw.presentMask, 3u);
}

}  // namespace
}  // namespace tarn::test
