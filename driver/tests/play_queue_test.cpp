// The card's play queue on a clock the test moves: a block starts where its handle's last one
// ended, or now when the handle ran dry; "done" is what is queued from now on; a full queue
// refuses and makes room as it plays; a reset drops what has not played, and what plays is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>

#include "driver/service/card_service.h"
#include "driver/service/signal_source.h"
#include "platform/drivers/tarndrv.h"
#include "testsupport/temp_root.h"

namespace tarn::test {
namespace {

// Time here is a frame count that stands still until a test moves it, so queue lengths come out
// exact instead of depending on how fast the test runs. Requests are packed into frames and handed
// straight to the service's handler, with no socket between, and the reply bytes are copied back
// into structs. One case apart from the fixture checks how a span of real time turns into such a
// frame count.
constexpr std::uint64_t kFramesPerMs = service::kSampleRate / 1000;

service::HardwareConfig SimulatedCards() {
  service::HardwareConfig hw;
  hw.audioServer = service::AudioServerUse::None;
  return hw;
}

class PlayQueueTest : public ::testing::Test {
 protected:
  // The clock callback reads now_ through this, so now_ has to be declared before service_: it is
  // then set before the service can ask and outlives it.
  PlayQueueTest() : service_(SimulatedCards(), errors_, [this] { return now_; }) {
    // With silence as the source of the output pair, a peak above zero can only come from a played
    // block.
    proto::SourceRequest silence{0, 0, proto::kOut, 0, service::MakeSource(proto::kSilence)};
    EXPECT_EQ(Status(Call(proto::Op::SetSource, silence)), proto::kOk);
  }

  void AdvanceMs(std::uint64_t ms) { now_ += ms * kFramesPerMs; }
  void AdvanceFrames(std::uint64_t frames) { now_ += frames; }
  static std::uint32_t MsOf(std::uint64_t frames) { return static_cast<std::uint32_t>(frames / kFramesPerMs); }

  template <typename Request>
  std::vector<std::uint8_t> Call(proto::Op op, const Request& request) {
    proto::Frame frame;
    // The payload is the request struct byte for byte, so a play request travels at its full size
    // however few frames it uses.
    frame.header = {proto::kMagic, proto::kVersion, static_cast<std::uint16_t>(op), 1, sizeof request};
    frame.payload.resize(sizeof request);
    std::memcpy(frame.payload.data(), &request, sizeof request);
    return service_.Handle(kClient, frame);
  }
  template <typename Reply>
  static Reply As(const std::vector<std::uint8_t>& bytes) {
    // Starting from zeros lets a reply shorter than the struct be read: the fields it lacks stay
    // 0.
    Reply reply{};
    std::memcpy(&reply, bytes.data(), std::min(bytes.size(), sizeof reply));
    return reply;
  }
  static std::int32_t Status(const std::vector<std::uint8_t>& bytes) { return As<std::int32_t>(bytes); }

  std::uint32_t Open(proto::OpenMode mode) {
    const auto reply = As<proto::OpenReply>(Call(proto::Op::Open, proto::OpenRequest{proto::kOut, 0, 0, mode}));
    EXPECT_EQ(reply.status, proto::kOk);
    return reply.handle;
  }
  // A block of `frames` at `rate`, every sample at a quarter of full scale.
  proto::PlayReply Play(std::uint32_t handle, std::uint32_t rate, std::uint32_t frames) {
    request_->handle = handle;
    request_->rate = rate;
    request_->frames = frames;
    std::fill(std::begin(request_->samples), std::end(request_->samples), std::int16_t{8192});
    return As<proto::PlayReply>(Call(proto::Op::Play, *request_));
  }
  // The left peak the meter saw since its last read.
  std::uint32_t ReadPeak(std::uint32_t meter) {
    const auto reply =
        As<proto::MessageReply>(Call(proto::Op::Message, proto::MessageRequest{meter, DM_OUT_METER_READ, 0, 0, {}, {}}));
    EXPECT_EQ(reply.status, proto::kOk);
    // Left comes first, then right; only left is returned.
    std::uint32_t peaks[2];
    std::memcpy(peaks, reply.data, sizeof peaks);
    return peaks[0];
  }
  std::uint32_t StartMeter() {
    const std::uint32_t meter = Open(proto::kControl);
    EXPECT_EQ(As<proto::MessageReply>(Call(proto::Op::Message,
                                           proto::MessageRequest{meter, DM_OUT_METER_START, 0, 0, {}, {}}))
                  .status,
              proto::kOk);
    return meter;
  }

  static constexpr service::ClientId kClient = 1;
  testsupport::TempMachineRoot root_;
  std::ostringstream errors_;
  // In card frames, not milliseconds; it only moves forward.
  std::uint64_t now_ = 0;
  std::unique_ptr<proto::PlayRequest> request_ = std::make_unique<proto::PlayRequest>();
  service::CardService service_;
};

TEST_F(PlayQueueTest, ABlockStartsWhereTheHandlesLastEndedOrNowWhenItRanDry) {
  const std::uint32_t stream = Open(proto::kAudio);
  // The steps share one stream and one clock, so their order matters. Block ends fall at 50, 100
  // and 200 ms (2205 / 22050 is 100 ms). The fourth step comes at 199 ms, with 1 ms left plus its
  // own 1 ms, so 2. The fifth comes at 699 ms, long after the end at 201, so only its own 50 ms
  // count.
  struct Step {
    const char* what;
    std::uint64_t advanceMs;
    std::uint32_t rate, frames;
    std::uint32_t doneInMs;
  } steps[] = {
      {"50 ms into an empty queue", 0, 48000, 2400, 50},
      {"50 ms more, 20 ms later", 20, 48000, 2400, 80},
      {"a block at its own rate: 2205 frames at 22050 Hz", 0, 22050, 2205, 180},
      {"nothing plays yet at the very end", 179, 48000, 48, 2},
      {"the queue ran dry: the block starts now", 500, 48000, 2400, 50},
  };
  for (const Step& step : steps) {
    AdvanceMs(step.advanceMs);
    const proto::PlayReply reply = Play(stream, step.rate, step.frames);
    EXPECT_EQ(reply.status, proto::kOk) << step.what;
    EXPECT_EQ(reply.doneInMs, step.doneInMs) << step.what;
  }
  // The first stream still has 50 ms queued at this moment; a shared queue would answer 60.
  EXPECT_EQ(Play(Open(proto::kAudio), 48000, 480).doneInMs, 10u) << "each handle has its own queue";
}

TEST_F(PlayQueueTest, AFullQueueRefusesUntilEnoughHasPlayed) {
  const std::uint32_t stream = Open(proto::kAudio);
  const std::uint32_t block = proto::kMaxPlayFrames;
  std::uint64_t queued = 0;
  // The clock does not move while the loop fills the queue, so nothing plays and queued is exactly
  // what the queue holds.
  proto::PlayReply reply{};
  while ((reply = Play(stream, 48000, block)).status == proto::kOk) queued += block;
  EXPECT_EQ(reply.status, proto::kMmNoMem);
  EXPECT_EQ(reply.doneInMs, MsOf(queued)) << "a refusal says how long the queue still plays";
  EXPECT_LE(MsOf(queued), proto::kMaxQueuedMs);
  EXPECT_GT(MsOf(queued + block), proto::kMaxQueuedMs) << "the queue took all it could";

  // One frame short of a block: queued - (block - 1) + block is queued + 1, one frame more than
  // the queue took before. The next single frame brings the sum back to queued.
  AdvanceFrames(block - 1);
  EXPECT_EQ(Play(stream, 48000, block).status, proto::kMmNoMem) << "a block has not played yet";
  AdvanceFrames(1);
  reply = Play(stream, 48000, block);
  EXPECT_EQ(reply.status, proto::kOk) << "one block has played: one more fits";
  EXPECT_EQ(reply.doneInMs, MsOf(queued));
}

TEST_F(PlayQueueTest, WhatIsQueuedIsHeardUntilItHasPlayedOrTheHandleIsReset) {
  const std::uint32_t meter = StartMeter();
  const std::uint32_t stream = Open(proto::kAudio);
  const proto::PlayReply first = Play(stream, 48000, 2400);
  ASSERT_EQ(first.status, proto::kOk);
  ASSERT_EQ(first.doneInMs, 50u);
  AdvanceMs(10);
  EXPECT_GT(ReadPeak(meter), 0u) << "the first 10 ms play";
  // This reaches the block's last frame exactly, so the next interval lies wholly after it.
  AdvanceMs(40);
  EXPECT_GT(ReadPeak(meter), 0u) << "the rest plays";
  AdvanceMs(10);
  EXPECT_EQ(ReadPeak(meter), 0u) << "after the played length the pair is silent";

  ASSERT_EQ(Play(stream, 48000, 2400).doneInMs, 50u);
  AdvanceMs(10);
  // This read also empties the meter of the 10 ms already heard; otherwise they would show up in
  // the read after the reset.
  ASSERT_GT(ReadPeak(meter), 0u);
  ASSERT_EQ(Status(Call(proto::Op::ResetPlay, proto::HandleRequest{stream})), proto::kOk);
  AdvanceMs(10);
  EXPECT_EQ(ReadPeak(meter), 0u) << "a reset drops what has not played";
  // Had the reset kept the rest, 30 ms would still be queued here and the answer would be 40.
  EXPECT_EQ(Play(stream, 48000, 480).doneInMs, 10u) << "and the next block starts now";
}

TEST(FrameClock, CountsTheCardsFramesAlsoAfterDaysOfRunning) {
  using namespace std::chrono;
  // A frame lasts 20833.3 ns, so the second and third rows pin the rounding down to whole frames.
  // In the last row, nanoseconds times 48000 is about 3.5e19, more than 64 bits hold, so
  // multiplying before dividing in that width would fail; the extra millisecond shows that the
  // remainder still counts.
  struct Case {
    nanoseconds span;
    std::uint64_t frames;
  } cases[] = {
      {0ns, 0},
      {20833ns, 0},
      {20834ns, 1},
      {1ms, 48},
      {1s, 48000},
      {hours(200) + 1ms, 200ull * 3600 * 48000 + 48},
  };
  for (const Case& c : cases) EXPECT_EQ(service::FramesIn(c.span), c.frames) << c.span.count() << " ns";
}

}  // namespace
}  // namespace tarn::test
