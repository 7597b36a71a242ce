// tarnctl play: a PCM stream through the wave API, the installed driver module and the card
// service, seen from beside it on the configuration channel and the output meters.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include "driver/client/cardclient.h"
#include "driver/tests/wav_bytes.h"
#include "platform/files/machine.h"
#include "testsupport/child.h"
#include "testsupport/installed_machine.h"
#include "testsupport/processes.h"
#include "testsupport/wait.h"

namespace {

namespace proto = tarn::proto;
using std::chrono::milliseconds;
using tarn::test::WavBytes;
using tarn::test::WavLayout;

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The output pairs' own sources are silent, so their meters show only what is played.
    for (const char* pair : {"1-2", "3-4"}) {
      ASSERT_EQ(machine_.Tarnctl({"source", "1", pair, "out", "silence"}).exitCode, 0);
    }
    client_ = tarn::cardclient::CardClient::Connect();
    ASSERT_NE(client_, nullptr);
  }

  bool Reconfigurable() {
    std::int32_t answer = -1;
    EXPECT_EQ(client_->Config(CFG_RECONFIGURABLE, &answer, sizeof answer), proto::kOk);
    return answer != 0;
  }

  // The left peak of output pair 1-2 of card 1 over 100 ms, as tarnctl peaks reads it.
  long OutputPeak() {
    const auto run = machine_.Tarnctl({"peaks", "1", "1-2", "out", "100"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return std::stol(run.out);
  }

  std::unique_ptr<testsupport::Process> Play(const std::vector<std::string>& args) {
    std::vector<std::string> all{"play"};
    all.insert(all.end(), args.begin(), args.end());
    return std::make_unique<testsupport::Process>(testsupport::ProgramPath("tarnctl"), all);
  }

  testsupport::InstalledMachine machine_{2};
  std::unique_ptr<tarn::cardclient::CardClient> client_;
};

TEST_F(PlayTest, TheToneReachesTheOutputMeterAndTheCardIsNotReconfigurableWhileItRuns) {
  ASSERT_TRUE(Reconfigurable());
  ASSERT_EQ(OutputPeak(), 0);
  auto play = Play({"1", "1-2", "2"});
  ASSERT_TRUE(testsupport::WaitFor([&] { return !Reconfigurable(); }));
  // 1000 Hz at -6 dBFS is a peak of about 16400 before the output level.
  EXPECT_GT(OutputPeak(), 4000);
  EXPECT_EQ(machine_.Tarnctl({"peaks", "1", "3-4", "out", "100"}).out, "0 0\n");
  ASSERT_EQ(play->Wait(milliseconds(5000)), 0);
  EXPECT_TRUE(Reconfigurable());
  EXPECT_EQ(OutputPeak(), 0);
}

TEST_F(PlayTest, AStopSignalEndsTheStreamCleanlyWithTheSignalsExitCode) {
  for (int signal : {SIGINT, SIGTERM}) {
    auto play = Play({"1", "1-2", "60"});
    ASSERT_TRUE(testsupport::WaitFor([&] { return !Reconfigurable(); })) << signal;
    play->Signal(signal);
    ASSERT_EQ(play->Wait(milliseconds(2000)), 128 + signal) << signal;
    EXPECT_TRUE(Reconfigurable()) << signal;
    EXPECT_EQ(OutputPeak(), 0) << signal;
  }
}

// A file plays at its own rate, so that it lasts as long as it is: 0.3 s at 48000 Hz and
// 0.5 s at 11025 Hz (a quarter of that at the card's rate). SECONDS, given in decimal, limits it.
TEST_F(PlayTest, AWavFilePlaysForItsLengthAtItsRate) {
  struct Case {
    WavLayout layout;
    std::vector<std::string> seconds;
    milliseconds atLeast;
  } cases[] = {
      {{.rate = 48000, .frames = 14400}, {}, milliseconds(250)},
      {{.rate = 11025, .channels = 2, .frames = 5512, .extensible = true}, {}, milliseconds(450)},
      {{.rate = 48000, .frames = 14400}, {"08"}, milliseconds(250)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout.rate);
    const auto path = machine::Root() / "square.wav";
    std::ofstream(path, std::ios::binary) << WavBytes(c.layout);
    std::vector<std::string> args{"play", "1", "1-2"};
    args.insert(args.end(), c.seconds.begin(), c.seconds.end());
    args.insert(args.end(), {"file", path.string()});
    const auto start = std::chrono::steady_clock::now();
    const auto run = machine_.Tarnctl(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_GE(std::chrono::steady_clock::now() - start, c.atLeast);
    EXPECT_TRUE(Reconfigurable());
  }
}

TEST_F(PlayTest, BadArgumentsAndUnplayableFilesGetClearErrors) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* says;
  } cases[] = {
      {{"play"}, 2, "wrong number of arguments"},
      {{"play", "5", "1-2"}, 2, "card"},
      {{"play", "1", "2-3"}, 2, "pair"},
      {{"play", "1", "1-2", "0"}, 2, "'0' is not a number of seconds from 1 to 86400"},
      {{"play", "1", "1-2", "soon"}, 2, "'soon' is not a number of seconds"},
      {{"play", "1", "1-2", "0x10"}, 2, "'0x10' is not a number of seconds"},
      {{"play", "1", "1-2", "+3"}, 2, "'+3' is not a number of seconds"},
      {{"play", "1", "1-2", "2", "noise", "-6"}, 2, "play takes a tone or a file"},
      {{"play", "1", "1-2", "tone", "30000", "-6"}, 2, "tone frequency '30000'"},
      {{"play", "1", "1-2", "file", "/nonexistent.wav"}, 1, "cannot play '/nonexistent.wav'"},
      {{"play", "3", "1-2", "1"}, 1, "card 3 is not present"},
  };
  for (const auto& c : cases) {
    const auto run = machine_.Tarnctl(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args.back() << ": " << run.err;
  }
  EXPECT_TRUE(Reconfigurable());
}

// The card plays streams from 8000 to 96000 Hz: a file of another rate is refused, not played
// at a wrong pitch.
TEST_F(PlayTest, AFileAtARateTheCardDoesNotPlayIsRefused) {
  const auto path = machine::Root() / "low.wav";
  std::ofstream(path, std::ios::binary) << WavBytes({.rate = 4000, .frames = 400});
  const auto run = machine_.Tarnctl({"play", "1", "1-2", "file", path.string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tarnctl: the card does not play a stream of 4000 Hz\n");
  EXPECT_TRUE(Reconfigurable());
}

}  // namespace
