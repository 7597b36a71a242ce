// Notification records: who gets what, and that nothing arrives after a record or client is gone.
#include <gtest/gtest.h>

#include "driver/tests/card_service_fixture.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace tarn::test {
namespace {

using NotificationsTest = CardServiceTest;

// The service sends a client's notifications before its replies: after a round trip, every
// notification caused by an earlier change has been handled.
void RoundTrip(cardclient::CardClient& client) {
  // Any request with a reply would do; the hardware data is not used. A failed assertion here ends
  // this helper but not the test that called it.
  proto::HardwareReply hw{};
  ASSERT_EQ(client.GetHardware(hw), proto::kOk);
}

// Ties together the record kind, the message the record asks for, the command that changes the
// value, and the name tarnctl has for it. The message numbers are sent with the registration, so
// they are this table's choice.
struct OutputKind {
  std::uint16_t kind;
  std::uint16_t message;
  std::uint32_t set;
  const char* tarnctlKind;
};
const OutputKind kOutputKinds[] = {
    {NOTIFY_OUT_LEVEL, 0x0468, WODM_SETVOLUME, "out-level"},
    {NOTIFY_OUT_MUTE, 0x0469, DM_OUT_SET_MUTE, "out-mute"},
    {NOTIFY_ROUTE, 0x046A, DM_OUT_SET_ROUTE, "route"},
};

TEST_F(NotificationsTest, AChangeByAnyoneReachesTheRecordOfItsKindAndPair) {
  auto watcher = Connect();
  auto changer = Connect();
  NotifyLog log(*watcher);
  // Card and pair count from 0 here and from 1 in tarnctl: card 1, pair 2 is its card "2",
  // channels "5-6".
  const std::uint32_t watched = OpenControl(*watcher, proto::kOut, 1, 2);
  const std::uint32_t postParam = (1u << 16) | 2;
  for (std::size_t i = 0; i < std::size(kOutputKinds); ++i) {
    const auto& k = kOutputKinds[i];
    // Each record gets its own address, 14 bytes after the one before (0x12340000, 0x1234000E,
    // 0x1234001C), because records are told apart by address when they are removed.
    ASSERT_EQ(Register(*watcher, watched, proto::kOut, 0x12340000u + 14 * static_cast<std::uint32_t>(i),
                       k.kind, 0x0042, k.message, postParam),
              proto::kOk);
  }
  const std::uint32_t changing = OpenControl(*changer, proto::kOut, 1, 2);
  const std::uint32_t elsewhere = OpenControl(*changer, proto::kOut, 1, 3);
  for (const auto& k : kOutputKinds) {
    SCOPED_TRACE(k.tarnctlKind);
    ASSERT_EQ(Send(*changer, elsewhere, k.set, 0x00010001), proto::kOk);  // another pair: silent
    const std::size_t before = log.size();
    ASSERT_EQ(Send(*changer, changing, k.set, 0x00010001), proto::kOk);
    // Exactly one more frame is expected, so a change must not be reported twice, nor through the
    // records of the other two kinds.
    ASSERT_TRUE(testsupport::WaitFor([&] { return log.size() == before + 1; }));
    const auto frame = log.frames().back();
    EXPECT_EQ(frame.message, k.message);
    EXPECT_EQ(frame.window16, 0x0042);
    EXPECT_EQ(frame.lParam, postParam);
    EXPECT_EQ(frame.eventMask, k.kind);
    // tarnctl changes notify the same way.
    auto run = testsupport::RunProgram("tarnctl", {"set", k.tarnctlKind, "2", "5-6", "00020000"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(testsupport::WaitFor([&] { return log.size() == before + 2; }));
    EXPECT_EQ(log.frames().back().message, k.message);
  }
  // Writing the value that is already there changes nothing and tells nobody.
  const std::size_t settled = log.size();
  // tarnctl left the level at 0x00020000 in the loop above, so this repeats it. The round trip
  // then gives a wrong notification the chance to arrive before the count is compared.
  ASSERT_EQ(Send(*changer, changing, WODM_SETVOLUME, 0x00020000), proto::kOk);
  RoundTrip(*watcher);
  EXPECT_EQ(log.size(), settled);
}

TEST_F(NotificationsTest, InputStateCarriesTheRecordAndPunchBits) {
  auto watcher = Connect();
  NotifyLog log(*watcher);
  const std::uint32_t input = OpenControl(*watcher, proto::kIn, 0, 1);
  ASSERT_EQ(Register(*watcher, input, proto::kIn, 0x20000000, NOTIFY_INPUT_STATE, 7, 0x0467,
                     0xCAFE0001),
            proto::kOk);
  struct Step {
    std::vector<std::string> args;
    std::uint32_t wParam;
  };
  // The wParam carries the whole state after a step and not just what changed: when recording
  // stops while punch is on, the punch bit remains. The argument of post-state is read as
  // hexadecimal, so "144" arrives as 0x144.
  const Step steps[] = {
      {{"record", "1", "3-4", "on"}, kInputRecording},
      {{"punch", "1", "3-4", "on"}, kInputRecording | kInputPunchIn},
      {{"record", "1", "3-4", "off"}, kInputPunchIn},
      {{"punch", "1", "3-4", "off"}, 0},
      {{"post-state", "1", "3-4", "144"}, 0x144},
  };
  for (const auto& step : steps) {
    const std::size_t before = log.size();
    auto run = testsupport::RunProgram("tarnctl", step.args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(testsupport::WaitFor([&] { return log.size() == before + 1; })) << step.args[0];
    const auto frame = log.frames().back();
    EXPECT_EQ(frame.wParam, step.wParam) << step.args[0];
    EXPECT_EQ(frame.message, 0x0467);
    EXPECT_EQ(frame.lParam, 0xCAFE0001u);
  }
  // An audio stream on the input device records from the pair.
  auto app = Connect();
  std::uint32_t stream = 0;
  ASSERT_EQ(app->Open(proto::kIn, 0, 1, proto::kAudio, stream), proto::kOk);
  // Five steps and this one make six frames. The recording bit stands alone in the next check, so
  // the 0x144 posted before was passed on but not kept as state.
  ASSERT_TRUE(testsupport::WaitFor([&] { return log.size() == 6; }));
  EXPECT_EQ(log.frames().back().wParam, kInputRecording);
  app.reset();  // the application goes away: its stream closes
  ASSERT_TRUE(testsupport::WaitFor([&] { return log.size() == 7; }));
  EXPECT_EQ(log.frames().back().wParam, 0u);
}

TEST_F(NotificationsTest, NothingArrivesAfterUnregisteringOrLeaving) {
  auto watcher = Connect();
  auto leaver = Connect();
  NotifyLog log(*watcher);
  NotifyLog leaverLog(*leaver);
  const std::uint32_t out = OpenControl(*watcher, proto::kOut, 0, 0);
  const std::uint32_t leaverOut = OpenControl(*leaver, proto::kOut, 0, 0);
  ASSERT_EQ(Register(*watcher, out, proto::kOut, 0x30000000, NOTIFY_OUT_LEVEL, 1, 0x0468, 0),
            proto::kOk);
  // Both clients use the same record address, which must not clash: records belong to the client
  // that registered them.
  ASSERT_EQ(Register(*leaver, leaverOut, proto::kOut, 0x30000000, NOTIFY_OUT_LEVEL, 1, 0x0468, 0),
            proto::kOk);
  // The watcher makes this change itself and is still notified, as is the other client.
  ASSERT_EQ(watcher->SetValue(0, 0, proto::kOutLevel, 0x1000), proto::kOk);
  ASSERT_TRUE(testsupport::WaitFor([&] { return log.size() == 1 && leaverLog.size() == 1; }));

  ASSERT_EQ(Send(*watcher, out, DM_OUT_NOTIFY_REMOVE, 0x30000000), proto::kOk);
  // Removing a record a second time is an error, which shows that the first removal took effect.
  EXPECT_EQ(Send(*watcher, out, DM_OUT_NOTIFY_REMOVE, 0x30000000), proto::kMmInvalParam);
  // This client goes without removing its record, so the service has to drop the record along with
  // the connection.
  leaver.reset();
  auto other = Connect();
  // The value differs from the 0x1000 set before, since an unchanged value would notify nobody and
  // the test would prove nothing.
  ASSERT_EQ(other->SetValue(0, 0, proto::kOutLevel, 0x2000), proto::kOk);
  RoundTrip(*watcher);
  EXPECT_EQ(log.size(), 1u);
  // The watcher and this one remain; the leaver left nothing.
  EXPECT_TRUE(testsupport::WaitFor([&] {
    proto::SnapshotReply snapshot{};
    return other->Snapshot(snapshot) == proto::kOk && snapshot.clients == 2;
  }));
}

TEST_F(NotificationsTest, RecordsOfTheWrongKindForTheDeviceAreRefused) {
  auto client = Connect();
  const std::uint32_t in = OpenControl(*client, proto::kIn, 0, 0);
  const std::uint32_t out = OpenControl(*client, proto::kOut, 0, 0);
  // An input device refuses an output kind and an output device the input kind, although each
  // message number is the usual one for its kind. The last call shows that a kind matching none of
  // the known ones is refused as well.
  EXPECT_EQ(Register(*client, in, proto::kIn, 1, NOTIFY_OUT_LEVEL, 1, 0x0468, 0),
            proto::kMmInvalParam);
  EXPECT_EQ(Register(*client, out, proto::kOut, 1, NOTIFY_INPUT_STATE, 1, 0x0467, 0),
            proto::kMmInvalParam);
  EXPECT_EQ(Register(*client, out, proto::kOut, 1, 0x0800, 1, 0x0468, 0), proto::kMmInvalParam);
}

}  // namespace
}  // namespace tarn::test
