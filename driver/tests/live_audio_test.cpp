// The card on a real audio server: a private jackd (dummy back end) per test, a probe client
// that plays a 1 kHz tone at -6 dBFS into the card's in_1/in_2 and records its out_1/out_2, and
// the card changed through its requests as the manager and tarnctl change it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/protocol/levels.h"
#include "driver/service/signal_source.h"
#include "driver/tests/card_service_fixture.h"
#include "platform/files/machine.h"
#include "testsupport/audio_server.h"
#include "testsupport/wait.h"

namespace tarn::test {
namespace {

using namespace std::chrono_literals;
using testsupport::ToneProbe;

constexpr double kToneDb = -6.0;
const std::string kCard1 = "Tarn 8 Midi Karte 1";

class LiveAudioTest : public CardServiceTest {
 protected:
  void SetUp() override {
    if (!testsupport::PrivateAudioServer::Available()) GTEST_SKIP() << "jackd is needed";
    ASSERT_TRUE(server_.Start()) << "the private audio server did not start";
  }

  // The card service on the server, with hardware.ini's [Audio] Server as given.
  void StartCard(const char* serverUse = "auto") {
    WriteHardwareIni(std::string("[Hardware]\nCards=1\n[Audio]\nServer=") + serverUse + "\n");
    client_ = Connect();
    ASSERT_TRUE(client_);
    ASSERT_TRUE(testsupport::WaitFor([&] { return server_.HasClient(kCard1); }, 5s)) << "the card never joined";
  }

  // The probe playing into input pair 1-2 and recording output pair 1-2, with every gain at
  // 0 dB, nothing muted, and IN 1-2 heard always on OUT 1-2.
  void WireProbe() {
    probe_.emplace();
    ASSERT_TRUE(probe_->Open());
    ASSERT_TRUE(probe_->PlayInto(kCard1 + ":in_1", kCard1 + ":in_2"));
    ASSERT_TRUE(probe_->RecordFrom(kCard1 + ":out_1", kCard1 + ":out_2"));
    Set(proto::kInGain, 0x80008000);
    Set(proto::kInMute, 0);
    Set(proto::kOutLevel, 0xFE00FE00);
    Set(proto::kOutMute, 0);
    Set(proto::kRoute, 0x00000000);
  }

  void Set(proto::ValueKind kind, std::uint32_t value) {
    ASSERT_EQ(client_->SetValue(0, 0, kind, value), proto::kOk) << proto::ValueKindName(kind);
  }

  // The recorded output pair in dB, or -200 for silence.
  std::array<double, 2> RecordedDb() {
    const auto peaks = probe_->RecordedPeaks();
    EXPECT_TRUE(peaks.has_value()) << "the server stopped running cycles";
    if (!peaks) return {-300, -300};
    return {ToneProbe::Db((*peaks)[0]), ToneProbe::Db((*peaks)[1])};
  }

  proto::AudioStatusReply AudioStatus() {
    auto reply = std::make_unique<proto::AudioStatusReply>();
    EXPECT_EQ(client_->AudioStatus(*reply), proto::kOk);
    return *reply;
  }

  testsupport::PrivateAudioServer server_;
  std::unique_ptr<cardclient::CardClient> client_;
  // Made once the server runs.
  std::optional<ToneProbe> probe_;
};

TEST_F(LiveAudioTest, TheToneIsHeardAtTheGainTheFadersSetAndTheMetersShowIt) {
  ASSERT_NO_FATAL_FAILURE(StartCard());
  ASSERT_NO_FATAL_FAILURE(WireProbe());
  struct Case {
    std::uint32_t inGain;
    std::uint32_t outLevel;
    std::array<double, 2> db;  // what they add to the tone, left and right
  } cases[] = {
      {0x80008000, 0xFE00FE00, {0.0, 0.0}},        // both faders at their "0" labels
      {0x67006700, 0xFE00FE00, {-10.0, -10.0}},    // input at "-10"
      {0x67006700, 0x96009600, {-30.0, -30.0}},    // input at "-10", output at "-20"
      {0x35003500, 0xCC00CC00, {-40.0, -40.0}},    // input at "-30", output at "-10"
      {0x80005400, 0x2E00FE00, {-20.0, -45.0}},    // each side its own: input "-20" left, output "-45" right
  };
  for (const auto& c : cases) {
    Set(proto::kInGain, c.inGain);
    Set(proto::kOutLevel, c.outLevel);
    const auto db = RecordedDb();
    for (int side = 0; side < 2; ++side) {
      EXPECT_NEAR(db[side], kToneDb + c.db[side], 0.1) << std::hex << c.inGain << " " << c.outLevel << " side " << side;
    }

    proto::SnapshotReply snapshot{};
    ASSERT_EQ(client_->Snapshot(snapshot), proto::kOk);
    const double expectedIn = 32767 * std::pow(10.0, (kToneDb + proto::InputGainDb(proto::Left(c.inGain))) / 20);
    EXPECT_NEAR(snapshot.pairs[0][0].inPeak[0], expectedIn, expectedIn * 0.012) << std::hex << c.inGain;
    EXPECT_NEAR(ToneProbe::Db(snapshot.pairs[0][0].outPeak[0] / 32767.0f), kToneDb + c.db[0], 0.1)
        << std::hex << c.outLevel;
  }
  // The cycles that played them were timed; their median, to the microsecond above, within the longest.
  const auto status = AudioStatus();
  EXPECT_GT(status.medianCycleNs, 0u);
  EXPECT_LE(status.medianCycleNs, status.worstCycleNs + 1000);
}

TEST_F(LiveAudioTest, MutesSilenceAndAConditionalRouteIsHeardOnlyWhileItsConditionHolds) {
  ASSERT_NO_FATAL_FAILURE(StartCard());
  ASSERT_NO_FATAL_FAILURE(WireProbe());
  struct Step {
    const char* what;
    std::function<void()> act;
    bool heard;
  } steps[] = {
      {"output muted", [&] { Set(proto::kOutMute, 0xFFFFFFFF); }, false},
      {"output on again", [&] { Set(proto::kOutMute, 0); }, true},
      {"input muted", [&] { Set(proto::kInMute, 0xFFFFFFFF); }, false},
      {"input on, route on record", [&] {
         Set(proto::kInMute, 0);
         Set(proto::kRoute, 0x00000001);
       }, false},
      {"the input records", [&] { ASSERT_EQ(client_->SetRecord(0, 0, true), proto::kOk); }, true},
      {"it stops recording", [&] { ASSERT_EQ(client_->SetRecord(0, 0, false), proto::kOk); }, false},
      {"route at punch-in", [&] { Set(proto::kRoute, 0x00000100); }, false},
      {"punch-in", [&] { ASSERT_EQ(client_->SetPunch(0, 0, true), proto::kOk); }, true},
      {"no monitoring", [&] { Set(proto::kRoute, 0xFFFF0000); }, false},
  };
  for (const auto& step : steps) {
    step.act();
    const auto db = RecordedDb();
    for (double side : db) {
      if (step.heard) {
        EXPECT_NEAR(side, kToneDb, 0.1) << step.what;
      } else {
        EXPECT_EQ(side, -200) << step.what << ": silence is all zeros";
      }
    }
  }
}

TEST_F(LiveAudioTest, ASourceSetForAPairReplacesWhatItsPortsBring) {
  ASSERT_NO_FATAL_FAILURE(StartCard());
  ASSERT_NO_FATAL_FAILURE(WireProbe());
  ASSERT_EQ(client_->SetSource(0, 0, proto::kIn, service::MakeSource(proto::kTone, 500, -12)), proto::kOk);
  auto db = RecordedDb();
  EXPECT_NEAR(db[0], -12.0, 0.1);
  ASSERT_EQ(client_->SetSource(0, 0, proto::kIn, service::MakeSource(proto::kSilence)), proto::kOk);
  db = RecordedDb();
  EXPECT_EQ(db[0], -200);
  ASSERT_EQ(client_->SetSource(0, 0, proto::kIn, service::MakeSource(proto::kProgram)), proto::kOk);
  db = RecordedDb();
  EXPECT_NEAR(db[0], kToneDb, 0.1) << "program material stands for the ports again";
}

// A program's stream at 22,050 Hz is heard on the output pair at its own pitch, level and length.
TEST_F(LiveAudioTest, AStreamAtItsOwnRateIsHeardAtItsPitchForItsLength) {
  ASSERT_NO_FATAL_FAILURE(StartCard());
  ASSERT_NO_FATAL_FAILURE(WireProbe());
  Set(proto::kRoute, 0xFFFF0000);  // the tone at the inputs is not heard
  std::uint32_t handle = 0;
  ASSERT_EQ(client_->Open(proto::kOut, 0, 0, proto::kAudio, handle), proto::kOk);
  constexpr std::uint32_t kRate = 22050;
  constexpr double kHz = 450;  // 45 whole periods in each block
  auto request = std::make_unique<proto::PlayRequest>();
  request->handle = handle;
  request->rate = kRate;
  request->frames = 2205;  // 100 ms, a whole number of periods of the tone
  for (std::uint32_t i = 0; i < request->frames; ++i) {
    const auto sample = static_cast<std::int16_t>(std::lround(16422 * std::sin(2 * M_PI * kHz * i / kRate)));
    request->samples[2 * i] = request->samples[2 * i + 1] = sample;
  }
  std::uint32_t doneInMs = 0;
  // On the server's clock (which a busy machine slows): the stream starts two periods after the
  // cycle the first block found, and the last answer counts from the cycle it found.
  auto played = [&](auto&& play) {
    const std::uint64_t before = probe_->Frames();
    play();
    return std::pair{before, probe_->Frames()};
  };
  const auto [firstBefore, firstAfter] = played([&] { ASSERT_EQ(client_->Play(*request, doneInMs), proto::kOk); });
  for (int block = 1; block < 19; ++block) ASSERT_EQ(client_->Play(*request, doneInMs), proto::kOk) << block;
  const auto [lastBefore, lastAfter] = played([&] { ASSERT_EQ(client_->Play(*request, doneInMs), proto::kOk); });
  constexpr double kFramesPerMs = 48.0, kPeriod = 256, kAhead = 2 * kPeriod, kTwoSeconds = 96000;
  const double earliest = (firstBefore + kAhead - kPeriod + kTwoSeconds - lastAfter) / kFramesPerMs;
  const double latest = (firstAfter + kAhead + kPeriod + kTwoSeconds - lastBefore + kPeriod) / kFramesPerMs;
  EXPECT_GE(doneInMs, earliest - 5) << "the resampler holds back a few frames at most";
  EXPECT_LE(doneInMs, latest);

  const auto heard = probe_->Record(150);  // 0.8 s
  ASSERT_TRUE(heard.has_value());
  EXPECT_NEAR(ToneProbe::Db(heard->peaks[0]), kToneDb, 0.2);
  EXPECT_NEAR(heard->hz, kHz, 3) << "played at its own pitch";
  EXPECT_TRUE(testsupport::WaitFor([&] { return probe_->RecordedPeaks(5).value_or(std::array{1.0f, 1.0f})[0] == 0; },
                                   std::chrono::milliseconds(doneInMs + 2000)))
      << "it ends once it has played";

  ASSERT_EQ(client_->Play(*request, doneInMs), proto::kOk);
  ASSERT_EQ(client_->ResetPlay(handle), proto::kOk);
  EXPECT_LT(ToneProbe::Db(probe_->RecordedPeaks(20).value()[0]), -60) << "a reset stream stops";
}

// The server goes while a handle meters the card: the card falls back to its simulated sources
// and joins the server again when it returns.
TEST_F(LiveAudioTest, TheCardFallsBackWhenTheServerGoesAndReturnsWithIt) {
  ASSERT_NO_FATAL_FAILURE(StartCard());
  const std::uint32_t meter = OpenControl(*client_, proto::kIn, 0, 0);
  ASSERT_EQ(Send(*client_, meter, DM_IN_METER_START), proto::kOk);
  EXPECT_TRUE(AudioStatus().connected);

  server_.Stop();
  EXPECT_TRUE(testsupport::WaitFor([&] { return !AudioStatus().connected; }, 5s));
  std::uint32_t peaks[2] = {};
  EXPECT_TRUE(testsupport::WaitFor([&] {
    EXPECT_EQ(Send(*client_, meter, DM_IN_METER_READ, 0, peaks), proto::kOk);
    return peaks[0] > 0;
  }, 5s)) << "the simulated program material meters again";

  ASSERT_TRUE(server_.Start());
  EXPECT_TRUE(testsupport::WaitFor([&] { return AudioStatus().connected; }, 10s));
  EXPECT_TRUE(server_.HasClient(kCard1));
  EXPECT_EQ(Send(*client_, meter, DM_IN_METER_READ, 0, peaks), proto::kOk);
}

TEST_F(LiveAudioTest, HardwareIniChoosesWhetherTheCardUsesTheServer) {
  struct Case {
    const char* use;
    bool connected;
  } cases[] = {{"none", false}, {"auto", true}, {"jack", true}};
  for (const auto& c : cases) {
    WriteHardwareIni(std::string("[Hardware]\nCards=1\n[Audio]\nServer=") + c.use + "\n");
    client_ = Connect();
    ASSERT_TRUE(client_);
    // A required server is joined before the service answers; auto joins moments later.
    if (std::string(c.use) == "auto") {
      EXPECT_TRUE(testsupport::WaitFor([&] { return AudioStatus().connected != 0; }, 5s)) << c.use;
    }
    const auto status = AudioStatus();
    EXPECT_EQ(status.connected != 0, c.connected) << c.use;
    EXPECT_EQ(std::string(status.server), server_.Name()) << c.use;
    if (c.connected) {
      EXPECT_EQ(status.rate, 48000u) << c.use;
      EXPECT_EQ(status.period, 256u) << c.use;
    }
    client_.reset();
    StopService();
  }
}

TEST_F(LiveAudioTest, ARequiredServerThatDoesNotRunKeepsTheCardFromStartingAndSaysWhy) {
  server_.Stop();
  WriteHardwareIni("[Hardware]\nCards=1\n[Audio]\nServer=jack\n");
  std::string error;
  EXPECT_FALSE(cardclient::StartService(&error));
  std::ifstream log(machine::RuntimeDir() / "cardservice.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("requires an audio server ([Audio] Server=jack), but no audio server runs"),
            std::string::npos)
      << text.str();
}

}  // namespace
}  // namespace tarn::test
