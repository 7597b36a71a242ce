// The signal chain as the meters see it: sources, gain, mute, monitoring, level.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "driver/service/signal_source.h"
#include "driver/tests/card_service_fixture.h"
#include "driver/tests/wav_bytes.h"
#include "testsupport/child.h"

namespace tarn::test {
namespace {

using SignalTest = CardServiceTest;

constexpr double kSinePeak = 16422;  // -6 dBFS of 32767

struct Meter {
  cardclient::CardClient& client;
  std::uint32_t handle;
  proto::Direction direction;

  Meter(cardclient::CardClient& c, proto::Direction d, int card, int pair)
      : client(c), handle(OpenControl(c, d, card, pair)), direction(d) {
    EXPECT_EQ(Send(client, handle, d == proto::kIn ? DM_IN_METER_START : DM_OUT_METER_START),
              proto::kOk);
  }
  std::array<std::uint32_t, 2> Read() {
    std::array<std::uint32_t, 2> peaks{};
    EXPECT_EQ(Send(client, handle, direction == proto::kIn ? DM_IN_METER_READ : DM_OUT_METER_READ,
                   0, peaks.data()),
              proto::kOk);
    return peaks;
  }
  // Peaks of a fresh stretch of at least ms milliseconds.
  std::array<std::uint32_t, 2> Fresh(int ms = 30) {
    Read();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return Read();
  }
};

void SetTone(cardclient::CardClient& client, int card, int pair, proto::Direction d) {
  ASSERT_EQ(client.SetSource(card, pair, d, service::MakeSource(proto::kTone, 1000, -6)), proto::kOk);
}

TEST_F(SignalTest, SineAtMinusSixDbfsReadsItsPeakAndMuteSilencesOneChannel) {
  auto client = Connect();
  SetTone(*client, 0, 0, proto::kIn);
  ASSERT_EQ(client->SetValue(0, 0, proto::kInGain, 0x80008000), proto::kOk);
  Meter meter(*client, proto::kIn, 0, 0);
  auto peaks = meter.Fresh();
  EXPECT_NEAR(peaks[0], kSinePeak, kSinePeak / 100);
  EXPECT_NEAR(peaks[1], kSinePeak, kSinePeak / 100);
  ASSERT_EQ(client->SetValue(0, 0, proto::kInMute, 0x00010000), proto::kOk);  // right muted
  peaks = meter.Fresh();
  EXPECT_NEAR(peaks[0], kSinePeak, kSinePeak / 100);
  EXPECT_EQ(peaks[1], 0u);
  ASSERT_EQ(client->SetValue(0, 0, proto::kInMute, 0), proto::kOk);
  ASSERT_EQ(client->SetValue(0, 0, proto::kInGain, 0x80009500), proto::kOk);  // left +10 dB: clipped
  peaks = meter.Fresh();
  EXPECT_NEAR(peaks[0], 32767, 330);
  EXPECT_NEAR(peaks[1], kSinePeak, kSinePeak / 100);
}

TEST_F(SignalTest, MonitoredInputIsHeardOnTheOutputAsItsRouteSays) {
  auto client = Connect();
  SetTone(*client, 0, 0, proto::kIn);
  ASSERT_EQ(client->SetSource(0, 0, proto::kOut, service::MakeSource(proto::kSilence)), proto::kOk);
  ASSERT_EQ(client->SetValue(0, 0, proto::kOutLevel, 0xFE00FE00), proto::kOk);
  Meter out(*client, proto::kOut, 0, 0);
  struct Case {
    std::uint32_t route;
    bool recording;
    bool punch;
    bool heard;
  };
  const Case cases[] = {
      {0xFFFF0000, false, false, false},  // no monitoring
      {0x00000000, false, false, true},   // always
      {0x00000001, false, false, false},  // on record, not recording
      {0x00000001, true, false, true},
      {0x00000100, true, false, false},   // at punch-in, only recording
      {0x00000100, false, true, true},
      {0x00010000, true, false, false},   // another input pair, silent here
  };
  ASSERT_EQ(client->SetSource(0, 1, proto::kIn, service::MakeSource(proto::kSilence)), proto::kOk);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    ASSERT_EQ(client->SetValue(0, 0, proto::kRoute, c.route), proto::kOk);
    ASSERT_EQ(client->SetRecord(0, 0, c.recording), proto::kOk);
    ASSERT_EQ(client->SetPunch(0, 0, c.punch), proto::kOk);
    const auto peaks = out.Fresh();
    EXPECT_NEAR(peaks[0], c.heard ? kSinePeak : 0, kSinePeak / 100);
    EXPECT_NEAR(peaks[1], c.heard ? kSinePeak : 0, kSinePeak / 100);
  }
}

TEST_F(SignalTest, PeaksAreKeptPerHandle) {
  auto client = Connect();
  SetTone(*client, 1, 2, proto::kIn);
  Meter first(*client, proto::kIn, 1, 2);
  Meter second(*client, proto::kIn, 1, 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NEAR(first.Read()[0], kSinePeak, kSinePeak / 100);
  EXPECT_NEAR(second.Read()[0], kSinePeak, kSinePeak / 100);  // not taken by the first read
  // A read covers only what happened since the previous one: silence after the tone.
  ASSERT_EQ(client->SetSource(1, 2, proto::kIn, service::MakeSource(proto::kSilence)), proto::kOk);
  first.Read();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(first.Read()[0], 0u);
}

TEST_F(SignalTest, TarnctlPeaksMetersOnAHandleOfItsOwn) {
  auto client = Connect();
  auto source = testsupport::RunProgram("tarnctl", {"source", "1", "3-4", "in", "tone", "1000", "-6"});
  ASSERT_EQ(source.exitCode, 0) << source.err;
  auto level = testsupport::RunProgram("tarnctl", {"set", "out-level", "1", "3-4", "0"});
  ASSERT_EQ(level.exitCode, 0) << level.err;
  auto in = testsupport::RunProgram("tarnctl", {"peaks", "1", "3-4", "in", "50"});
  ASSERT_EQ(in.exitCode, 0) << in.err;
  unsigned left = 0, right = 0;
  ASSERT_EQ(std::sscanf(in.out.c_str(), "%u %u", &left, &right), 2) << in.out;
  EXPECT_NEAR(left, kSinePeak, kSinePeak / 100);
  EXPECT_NEAR(right, kSinePeak, kSinePeak / 100);
  auto out = testsupport::RunProgram("tarnctl", {"peaks", "1", "3-4", "out", "50"});
  EXPECT_EQ(out.out, "0 0\n");  // a level word below 0x0200 is silence
}

// A FIFO would hold the service's one thread until someone wrote to it; like every other file
// that cannot be played it is refused at once, with the reason, and the source stays as it was.
TEST_F(SignalTest, FileSourcesThatCannotBePlayedAreRefusedWithTheReason) {
  const auto fifo = root_.path() / "source.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto text = root_.path() / "notes.txt";
  std::ofstream(text) << "not a sound";
  struct Case {
    std::filesystem::path path;
    const char* reason;
  } cases[] = {{fifo, "is not a regular file"},
               {root_.path(), "is not a regular file"},
               {"/missing.wav", "No such file or directory"},
               {text, "is not a WAV file"}};
  auto client = Connect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto run = testsupport::RunProgram("tarnctl", {"source", "1", "1-2", "in", "file", c.path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.path.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
  }
  proto::SnapshotReply snapshot{};
  EXPECT_EQ(client->Snapshot(snapshot), proto::kOk);
  EXPECT_EQ(snapshot.pairs[0][0].inSource.kind, proto::kProgram);
  // A service stuck on the FIFO would hold the test's end: a writer that comes and goes frees it.
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) close(writer);
}

// Each source line stands on its own: the bad input line is named with its fault and falls back
// to program, the pair's good output line is kept.
TEST_F(SignalTest, AFifoInHardwareIniDoesNotHoldTheStartNorTakeThePairsOtherSource) {
  const auto fifo = root_.path() / "source.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  WriteHardwareIni("[Sources]\nCard1In1-2=file " + fifo.string() + "\nCard1Out1-2=tone 1000 -6\n");
  const auto start = testsupport::RunProgram("tarncard", {});
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // frees a service stuck on it
  if (writer >= 0) close(writer);
  EXPECT_EQ(start.exitCode, 0);
  EXPECT_NE(start.err.find("hardware.ini: [Sources] Card1In1-2=file " + fifo.string() + ": " +
                           fifo.string() + " is not a regular file; using program"),
            std::string::npos)
      << start.err;
  auto client = Connect();
  proto::SnapshotReply snapshot{};
  EXPECT_EQ(client->Snapshot(snapshot), proto::kOk);
  EXPECT_EQ(snapshot.pairs[0][0].inSource.kind, proto::kProgram);
  EXPECT_EQ(snapshot.pairs[0][0].outSource.kind, proto::kTone);
}

// The card service's working folder is not its clients': tarnctl sends a relative path made
// absolute in its own folder, hardware.ini's relative paths are the machine root's, and a client
// that sends a relative path is refused.
TEST_F(SignalTest, RelativeFilePathsAreTheCallersOrTheRootsNeverTheServices) {
  const auto folder = root_.path() / "sounds";
  std::filesystem::create_directory(folder);
  std::ofstream(folder / "square.wav", std::ios::binary) << WavBytes({});
  WriteHardwareIni("[Sources]\nCard1In1-2=file sounds/square.wav\n");
  auto client = Connect();
  proto::SnapshotReply snapshot{};
  ASSERT_EQ(client->Snapshot(snapshot), proto::kOk);
  EXPECT_EQ(snapshot.pairs[0][0].inSource.kind, proto::kFile);
  EXPECT_STREQ(snapshot.pairs[0][0].inSource.path, (folder / "square.wav").c_str());

  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const auto run = testsupport::RunProgram("tarnctl", {"source", "1", "3-4", "in", "file", "square.wav"});
  std::filesystem::current_path(here);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(client->Snapshot(snapshot), proto::kOk);
  EXPECT_STREQ(snapshot.pairs[0][1].inSource.path, (folder / "square.wav").c_str());

  std::string reason;
  EXPECT_EQ(client->SetSource(0, 2, proto::kIn, service::MakeSource(proto::kFile, 0, 0, "square.wav"), &reason),
            proto::kBadSource);
  EXPECT_EQ(reason, "the file path square.wav is not absolute");
}

TEST_F(SignalTest, ProgramMaterialMovesAndStaysBelowFullScale) {
  auto client = Connect();
  Meter meter(*client, proto::kIn, 0, 2);
  std::uint32_t lowest = 32767, highest = 0;
  for (int i = 0; i < 8; ++i) {
    const auto peaks = meter.Fresh(40);
    lowest = std::min(lowest, peaks[0]);
    highest = std::max(highest, peaks[0]);
  }
  EXPECT_LE(highest, 16500u);
  EXPECT_GT(highest, lowest + 1000);  // a lively envelope, not a constant
}

}  // namespace
}  // namespace tarn::test
