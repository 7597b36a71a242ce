// The card service's play request: only an output handle opened for audio takes samples, and a
// block must say how many frames it holds and at which rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "driver/service/signal_source.h"
#include "driver/tests/card_service_fixture.h"
#include "testsupport/wait.h"

namespace tarn::test {
namespace {

using PlayRequestTest = CardServiceTest;

TEST_F(PlayRequestTest, RefusesWrongHandlesAndBlocksOutOfRange) {
  auto client = Connect();
  std::uint32_t audioOut = 0, audioIn = 0;
  ASSERT_EQ(client->Open(proto::kOut, 0, 0, proto::kAudio, audioOut), proto::kOk);
  ASSERT_EQ(client->Open(proto::kIn, 0, 0, proto::kAudio, audioIn), proto::kOk);
  const std::uint32_t control = OpenControl(*client, proto::kOut, 0, 0);
  struct Case {
    const char* name;
    std::uint32_t handle, rate, frames;
    std::int32_t status;
  } cases[] = {
      {"one 50 ms block", audioOut, 48000, 2400, proto::kOk},
      {"the largest block", audioOut, 44100, proto::kMaxPlayFrames, proto::kOk},
      {"a control handle", control, 48000, 100, proto::kMmInvalHandle},
      {"an input handle", audioIn, 48000, 100, proto::kMmInvalHandle},
      {"no such handle", 9999, 48000, 100, proto::kMmInvalHandle},
      {"no frames", audioOut, 48000, 0, proto::kBadRequest},
      {"too many frames", audioOut, 48000, proto::kMaxPlayFrames + 1, proto::kBadRequest},
      {"rate too low", audioOut, 7999, 100, proto::kBadRequest},
      {"rate too high", audioOut, 96001, 100, proto::kBadRequest},
  };
  auto request = std::make_unique<proto::PlayRequest>();
  const auto firstQueued = std::chrono::steady_clock::now();
  for (const auto& c : cases) {
    request->handle = c.handle;
    request->rate = c.rate;
    request->frames = c.frames;
    std::uint32_t doneInMs = 0;
    EXPECT_EQ(client->Play(*request, doneInMs), c.status) << c.name;
  }
  // The good blocks are queued one after the other: 50 + 91 + 1 ms, less the time spent since the
  // first was queued (less a millisecond of rounding down).
  std::uint32_t doneInMs = 0;
  request->handle = audioOut;
  request->rate = 48000;
  request->frames = 48;
  ASSERT_EQ(client->Play(*request, doneInMs), proto::kOk);
  const auto spentMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - firstQueued).count();
  EXPECT_GE(static_cast<long long>(doneInMs), 142 - spentMs - 1) << "after " << spentMs << " ms";
  EXPECT_LE(doneInMs, 142u);
  // A block of the wrong size is refused before anything is read from it.
  proto::PlayReply reply{};
  EXPECT_EQ(client->Call(proto::Op::Play, request.get(), 12 + 4 * 48, &reply, sizeof reply), proto::kBadRequest);
}

TEST_F(PlayRequestTest, AResetOrACloseStopsWhatTheHandleQueued) {
  auto client = Connect();
  ASSERT_EQ(client->SetSource(0, 0, proto::kOut, service::MakeSource(proto::kSilence)), proto::kOk);
  const std::uint32_t meter = OpenControl(*client, proto::kOut, 0, 0);
  ASSERT_EQ(Send(*client, meter, DM_OUT_METER_START), proto::kOk);
  auto request = std::make_unique<proto::PlayRequest>();
  request->rate = 48000;
  request->frames = proto::kMaxPlayFrames;
  std::fill(std::begin(request->samples), std::end(request->samples), std::int16_t{10000});
  for (const bool reset : {true, false}) {
    std::uint32_t stream = 0;
    ASSERT_EQ(client->Open(proto::kOut, 0, 0, proto::kAudio, stream), proto::kOk);
    request->handle = stream;
    std::uint32_t doneInMs = 0;
    for (int i = 0; i < 12; ++i) ASSERT_EQ(client->Play(*request, doneInMs), proto::kOk);  // 1 s
    std::uint32_t peaks[2] = {};
    EXPECT_TRUE(testsupport::WaitFor([&] {
      return Send(*client, meter, DM_OUT_METER_READ, 0, peaks) == proto::kOk && peaks[0] > 0;
    })) << reset;
    ASSERT_EQ(reset ? client->ResetPlay(stream) : client->Close(stream), proto::kOk);
    Send(*client, meter, DM_OUT_METER_READ, 0, peaks);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(Send(*client, meter, DM_OUT_METER_READ, 0, peaks), proto::kOk);
    EXPECT_EQ(peaks[0], 0u) << reset;
    if (reset) {
      EXPECT_EQ(client->Close(stream), proto::kOk);
    }
  }
  EXPECT_EQ(client->ResetPlay(meter), proto::kMmInvalHandle);
}

// A client that sends without end finds each stream's queue full after a few seconds of audio and
// each pair's streams limited, and the service's memory stays where it was.
TEST_F(PlayRequestTest, AStreamQueuesAFewSecondsAndThePairAFewStreams) {
  auto client = Connect();
  auto request = std::make_unique<proto::PlayRequest>();
  request->rate = 48000;
  request->frames = proto::kMaxPlayFrames;  // 83 ms
  std::vector<std::uint32_t> streams(proto::kMaxStreamsPerPair);
  for (auto& stream : streams) ASSERT_EQ(client->Open(proto::kOut, 0, 0, proto::kAudio, stream), proto::kOk);
  std::uint32_t refused = 0;
  EXPECT_EQ(client->Open(proto::kOut, 0, 0, proto::kAudio, refused), proto::kMmAllocated);
  ASSERT_EQ(client->Open(proto::kOut, 0, 1, proto::kAudio, refused), proto::kOk) << "another pair has room";

  const long rssBefore = ProcessRssKb(client->servicePid());
  for (const std::uint32_t stream : streams) {
    request->handle = stream;
    int accepted = 0;
    std::uint32_t doneInMs = 0;
    for (int i = 0; i < 250; ++i) {  // 21 s
      const auto status = client->Play(*request, doneInMs);
      if (status == proto::kOk) {
        ++accepted;
        continue;
      }
      ASSERT_EQ(status, proto::kMmNoMem);
      EXPECT_LE(doneInMs, proto::kMaxQueuedMs);
    }
    EXPECT_GE(accepted, 45) << "about four seconds";
    EXPECT_LE(accepted, 60) << "four seconds and what played while sending";
  }
#ifdef __SANITIZE_ADDRESS__
  // The address sanitizer keeps freed blocks in a quarantine of its own (256 MB at most).
  constexpr long kQueuesKb = (32 + 256) * 1024;
#else
  constexpr long kQueuesKb = 32 * 1024;
#endif
  EXPECT_LT(ProcessRssKb(client->servicePid()) - rssBefore, kQueuesKb) << "eight queues of four seconds at most";
  // What played makes room again: a stream that was reset takes blocks at once.
  ASSERT_EQ(client->ResetPlay(streams[0]), proto::kOk);
  request->handle = streams[0];
  std::uint32_t doneInMs = 0;
  EXPECT_EQ(client->Play(*request, doneInMs), proto::kOk);
}

}  // namespace
}  // namespace tarn::test
