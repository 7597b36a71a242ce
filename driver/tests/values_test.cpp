// Every mixer value through the socket: driver messages, tarnctl, and a restart of the service.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/service/mixer_store.h"
#include "driver/tests/card_service_fixture.h"
#include "platform/files/machine.h"
#include "platform/profile/profile.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace tarn::test {
namespace {

// Ties one mixer value to its tarnctl name, its pair of driver messages and the direction of the
// handle they must be sent on.
struct ValueCase {
  const char* kind;  // tarnctl's name
  proto::Direction direction;
  std::uint32_t get;
  std::uint32_t set;
  std::uint32_t value;
};

// The two 16-bit halves differ in each row, so a reply with its halves swapped would not match.
const ValueCase kValues[] = {
    {"in-gain", proto::kIn, DM_IN_GET_GAIN, DM_IN_SET_GAIN, 0xA4001F00},
    {"in-mute", proto::kIn, DM_IN_GET_MUTE, DM_IN_SET_MUTE, 0xFFFF0000},
    {"out-level", proto::kOut, WODM_GETVOLUME, WODM_SETVOLUME, 0x0800FFFF},
    {"out-mute", proto::kOut, DM_OUT_GET_MUTE, DM_OUT_SET_MUTE, 0x00010000},
    {"route", proto::kOut, DM_OUT_GET_ROUTE, DM_OUT_SET_ROUTE, 0x00020001},
};

using ValuesTest = CardServiceTest;

// Crosses the two ways in: what a driver message sets is read back by message and by tarnctl, then
// what tarnctl sets is read by message.
TEST_F(ValuesTest, EveryValueRoundTripsThroughMessagesAndTarnctl) {
  auto client = Connect();
  for (const auto& v : kValues) {
    SCOPED_TRACE(v.kind);
    // Handles take card and pair counted from 0, tarnctl counts from 1 and names the channels:
    // card 1, pair 3 here is "2" "7-8" below.
    const std::uint32_t handle = OpenControl(*client, v.direction, 1, 3);
    ASSERT_EQ(Send(*client, handle, v.set, v.value), proto::kOk);
    std::uint32_t reply = 0;
    ASSERT_EQ(Send(*client, handle, v.get, 0, &reply), proto::kOk);
    EXPECT_EQ(reply, v.value);
    auto got = testsupport::RunProgram("tarnctl", {"get", v.kind, "2", "7-8"});
    EXPECT_EQ(got.exitCode, 0) << got.err;
    char expected[16];
    std::snprintf(expected, sizeof expected, "0x%08X\n", v.value);
    EXPECT_EQ(got.out, expected);

    // The number has no 0x prefix and is still read as hexadecimal, as the reply of 0x12345678
    // shows.
    auto set = testsupport::RunProgram("tarnctl", {"set", v.kind, "1", "1-2", "12345678"});
    const bool isRoute = std::string(v.kind) == "route";  // source 0x1234 is no input pair
    EXPECT_EQ(set.exitCode, isRoute ? 1 : 0) << set.err;
    const std::uint32_t other = OpenControl(*client, v.direction, 0, 0);
    ASSERT_EQ(Send(*client, other, v.get, 0, &reply), proto::kOk);
    // A refused route leaves the pair at its starting word 0xFFFF0000, which means no monitoring.
    EXPECT_EQ(reply, isRoute ? 0xFFFF0000u : 0x12345678u);
  }
}

// The tarnctl write goes to the same pair and value as the two volume messages, so a count of 3
// instead of 2 would show that it had been included.
TEST_F(ValuesTest, TheSnapshotCountsEveryWriteOfAProgramButNoneOfTarnctl) {
  auto client = Connect();
  const std::uint32_t out = OpenControl(*client, proto::kOut, 0, 1);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(Send(*client, out, WODM_SETVOLUME, 0x80008000), proto::kOk);
  ASSERT_EQ(Send(*client, out, DM_OUT_SET_ROUTE, 0x00020001), proto::kOk);
  ASSERT_EQ(testsupport::RunProgram("tarnctl", {"set", "out-level", "1", "3-4", "10001000"}).exitCode, 0);
  proto::SnapshotReply snapshot{};
  ASSERT_EQ(client->Snapshot(snapshot), proto::kOk);
  const auto& writes = snapshot.pairs[0][1].deviceWrites;
  EXPECT_EQ(writes[proto::kOutLevel], 2u) << "the same value written again counts";
  EXPECT_EQ(writes[proto::kRoute], 1u);
  EXPECT_EQ(writes[proto::kOutMute], 0u);
  EXPECT_EQ(snapshot.pairs[0][0].deviceWrites[proto::kOutLevel], 0u);
  auto status = testsupport::RunProgram("tarnctl", {"status"});
  EXPECT_NE(status.out.find("written by programs: level 2, mute 0, route 1"), std::string::npos) << status.out;
}

// Reads the values back from a service that was stopped in between, so they can only come from
// what was stored.
TEST_F(ValuesTest, ValuesSurviveARestartOfTheService) {
  {
    // The inner block ends this client before the service is stopped.
    auto client = Connect();
    for (int k = 0; k < proto::kValueKinds; ++k) {
      // Each kind gets a number of its own, such as 0x1000 for kind 0 and 0x2000 for kind 1, so a
      // value stored under the wrong name would show. The route instead gets a word that names
      // input pair 3, the last one a card has.
      const std::uint32_t value = k == proto::kRoute ? 0x00030100u : 0x1000u * (k + 1);
      ASSERT_EQ(client->SetValue(1, 2, static_cast<proto::ValueKind>(k), value), proto::kOk);
    }
  }
  StopService();
  auto client = Connect();
  for (int k = 0; k < proto::kValueKinds; ++k) {
    std::uint32_t value = 0;
    ASSERT_EQ(client->GetValue(1, 2, static_cast<proto::ValueKind>(k), value), proto::kOk);
    EXPECT_EQ(value, k == proto::kRoute ? 0x00030100u : 0x1000u * (k + 1)) << k;
  }
}

// A value the card cannot keep (Tarndrvmix.ini cannot be written) is in effect and reported, and
// stored as soon as the file can be written again.
TEST_F(ValuesTest, AValueTheCardCannotStoreIsReportedAndStoredOnceItCan) {
  auto client = Connect();
  // A first store that succeeds puts the file in place, so the failure below concerns an existing
  // file and not a first creation.
  ASSERT_EQ(client->SetValue(0, 0, proto::kInGain, 0x81008100), proto::kOk);
  const auto windows = machine::WindowsDir();
  const auto ini = windows / service::kMixerIni;
  ASSERT_TRUE(std::filesystem::exists(ini));
  namespace fs = std::filesystem;
  const auto writable = fs::status(windows).permissions();
  // Write permission is taken from the folder, and the file's own mode is left alone. This needs
  // an ordinary user, because root is not held back by folder permissions.
  fs::permissions(windows, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  auto set = testsupport::RunProgram("tarnctl", {"set", "in-gain", "1", "1-2", "0x90009000"});
  EXPECT_NE(set.exitCode, 0);
  EXPECT_NE(set.err.find("cannot store its mixer state"), std::string::npos) << set.err;
  const std::uint32_t handle = OpenControl(*client, proto::kIn, 0, 1);
  // A program's message gets the storing failure as its result code, where tarnctl prints it as
  // text.
  EXPECT_EQ(Send(*client, handle, DM_IN_SET_GAIN, 0x70007000), proto::kNotStoredDenied);
  std::uint32_t value = 0;
  ASSERT_EQ(client->GetValue(0, 0, proto::kInGain, value), proto::kOk);
  EXPECT_EQ(value, 0x90009000u) << "in effect";

  // No further value is set after this, so the service has to repeat the store by itself for the
  // wait below to succeed.
  fs::permissions(windows, writable);
  // Looks in the file for the second refused value, the one set by message on pair 1, which is
  // named 3-4 there.
  const auto stored = [&] {
    char text[32] = {};
    GetPrivateProfileStringA("Card1", "InGain3-4", "", text, sizeof text, service::kMixerIni);
    return std::string(text) == "0x70007000";
  };
  EXPECT_TRUE(testsupport::WaitFor(stored)) << "tried again";
  // After a restart the first refused value must come from the file too, which shows that both
  // were stored and not just the latest.
  StopService();
  client = Connect();
  ASSERT_EQ(client->GetValue(0, 0, proto::kInGain, value), proto::kOk);
  EXPECT_EQ(value, 0x90009000u);
}

TEST_F(ValuesTest, WrongDeviceOrHandleIsRefusedWithTheWaveApiCodes) {
  auto client = Connect();
  std::uint32_t handle = 0;
  // A machine here has cards 0 and 1 with pairs 0 to 3, so card 2 and pair 4 are the first numbers
  // past the end.
  EXPECT_EQ(client->Open(proto::kOut, 2, 0, proto::kControl, handle), proto::kMmBadDeviceId);
  EXPECT_EQ(client->Open(proto::kOut, 0, 4, proto::kControl, handle), proto::kMmBadDeviceId);
  const std::uint32_t in = OpenControl(*client, proto::kIn, 0, 0);
  EXPECT_EQ(Send(*client, in, WODM_GETVOLUME), proto::kMmNotSupported);  // output message
  EXPECT_EQ(Send(*client, in + 100, DM_IN_GET_GAIN), proto::kMmInvalHandle);
  EXPECT_EQ(Send(*client, in, DM_IN_METER_READ), proto::kMmError);  // not metering
  const std::uint32_t out = OpenControl(*client, proto::kOut, 1, 0);
  // The high half of a route names the input pair, so this word asks for pair 4, one past the
  // last.
  EXPECT_EQ(Send(*client, out, DM_OUT_SET_ROUTE, 0x00040000), proto::kMmInvalParam);
  std::uint32_t devnode = 0;
  EXPECT_EQ(Send(*client, out, DM_OUT_GET_DEVNODE, 0, &devnode), proto::kOk);
  EXPECT_EQ(devnode, 0x00005A02u);
  EXPECT_EQ(client->Close(out), proto::kOk);
  // A closed handle is no longer known, so closing it again gives the same code as a number never
  // handed out.
  EXPECT_EQ(client->Close(out), proto::kMmInvalHandle);
}

TEST_F(ValuesTest, InjectedFaultsFailTheNextMatchingRequestsOnly) {
  auto client = Connect();
  // The arguments after the message are the card, the pair, how many requests to fail and the
  // result to give: 7 is the wave API's code for no memory.
  auto fail = testsupport::RunProgram("tarnctl", {"fail", "4032", "1", "3-4", "2", "7"});
  ASSERT_EQ(fail.exitCode, 0) << fail.err;
  const std::uint32_t other = OpenControl(*client, proto::kIn, 0, 0);
  const std::uint32_t target = OpenControl(*client, proto::kIn, 0, 1);
  // This request goes to another pair, so it passes and must not use up either of the two faults.
  EXPECT_EQ(Send(*client, other, DM_IN_GET_GAIN), proto::kOk);
  EXPECT_EQ(Send(*client, target, DM_IN_GET_GAIN), proto::kMmNoMem);
  EXPECT_EQ(Send(*client, target, DM_IN_GET_GAIN), proto::kMmNoMem);
  EXPECT_EQ(Send(*client, target, DM_IN_GET_GAIN), proto::kOk);

  // Matches an open on whichever card and pair comes next, and only once: the first open below
  // fails and the second goes through.
  ASSERT_EQ(client->InjectFault({proto::DRV_MSG_OPEN, proto::kAnyCardOrPair,
                                 proto::kAnyCardOrPair, {}, 1, proto::kMmError}),
            proto::kOk);
  std::uint32_t handle = 0;
  EXPECT_EQ(client->Open(proto::kOut, 1, 1, proto::kControl, handle), proto::kMmError);
  EXPECT_EQ(client->Open(proto::kOut, 1, 1, proto::kControl, handle), proto::kOk);
}

}  // namespace
}  // namespace tarn::test
