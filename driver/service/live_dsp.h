// One card's signal chain on live audio, run in the audio server's process cycle: the eight inputs
// through gain and mute to the input meters, and each output pair = the monitored input pair when
// its route says so, plus a source set for it, through level and mute to the output meters and
// the output ports.
//
// The cycle takes no lock, allocates nothing and makes no system call: parameters arrive as
// atomics, meters leave as atomics, and a source is an immutable object that the service thread
// publishes by pointer and frees only once a later cycle has ended (RetiredSources).
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "driver/protocol/protocol.h"
#include "driver/service/cycle_times.h"
#include "driver/service/signal_source.h"

namespace tarn::service {

// What programs play on an output pair, laid on the card's frame line ahead of the cycle: the
// service adds a stream's samples at the frames where they are to sound (and takes back those of
// a stream that stops), the cycle mixes the frames it plays and clears them behind it. The
// service only touches frames the cycle has not reached (LiveCardDsp::kSafetyFrames ahead of
// its position), the cycle only those it plays, so that neither waits for the other.
class LiveTimeline {
 public:
  // Holds frames of the line from the cycle's position on; a power of two.
  explicit LiveTimeline(std::size_t frames);

  std::size_t Frames() const { return mask_ + 1; }
  // Adds scale times the interleaved stereo samples from frame `at` on.
  void Add(std::uint64_t at, const float* interleaved, std::size_t frames, float scale);
  // Real-time safe: adds frames [at, at + count) to l and r and clears them.
  void MixInto(std::uint64_t at, int count, float* l, float* r);

 private:
  std::size_t mask_;
  std::unique_ptr<std::atomic<float>[]> samples_;  // interleaved stereo
  // The frame after the last one mixed (the cycle's own): frames of missed cycles are cleared.
  std::uint64_t mixedTo_ = 0;
  bool mixedAny_ = false;
};

// What one stereo pair of the card does now, written by the service thread.
struct LivePairParams {
  // Linear factors, 0 when muted.
  std::array<std::atomic<float>, 2> inGain{};
  std::array<std::atomic<float>, 2> outGain{};
  // The input pair heard on this output pair now, or -1.
  std::atomic<int> monitored{-1};
  // Replaces what enters the input pair's ports; null: the ports are heard.
  std::atomic<const SignalSource*> inSource{nullptr};
  // Plays on the output pair beside the monitored input; null: nothing.
  std::atomic<const SignalSource*> outSource{nullptr};
  // The streams programs play on the output pair; null until the first.
  std::atomic<LiveTimeline*> streams{nullptr};
};

// The largest absolute sample of each side since the last take, on the 0..32767 scale.
struct LiveMeter {
  std::array<std::atomic<std::uint32_t>, 2> peak{};
  std::array<std::uint32_t, 2> Take();
  void Raise(int side, std::uint32_t value);
};

class LiveCardDsp {
 public:
  static constexpr int kChannels = 2 * proto::kPairsPerCard;
  static constexpr int kChunk = 1024;
  // How far ahead of the cycle's position the service may write a timeline: the cycle running
  // now and the next, at the largest period a server gives.
  static constexpr std::uint64_t kSafetyFrames = 2 * 8192;

  LiveCardDsp();

  std::array<LivePairParams, proto::kPairsPerCard> pairs;

  // One cycle: nframes of the input ports into the output ports; frame is the server's frame
  // time of the first (it places the streams and drives the sources). Real-time safe.
  void Process(const std::array<const float*, kChannels>& in, const std::array<float*, kChannels>& out,
               int nframes, std::uint64_t frame);

  // The peaks since the last take, for the handles that meter the pair.
  std::array<std::uint32_t, 2> TakePeaks(proto::Direction direction, int pair) {
    return meters_[direction][pair].Take();
  }
  // The peaks of the last cycle, for a look at the card that takes nothing from the meters.
  std::array<std::uint32_t, 2> LastPeaks(proto::Direction direction, int pair) const;
  // Cycles that have ended.
  std::uint64_t Cycles() const { return cycles_.load(std::memory_order_acquire); }
  // The frame after the last one played: the card's clock on the server.
  std::uint64_t Position() const { return position_.load(std::memory_order_acquire); }
  // The longest processing of a cycle so far, in nanoseconds, measured in the cycle.
  std::uint64_t WorstCycleNs() const { return worstNs_.load(std::memory_order_relaxed); }
  // How long every cycle so far took.
  const CycleTimes& Times() const { return times_; }

 private:
  void ProcessChunk(const std::array<const float*, kChannels>& in, const std::array<float*, kChannels>& out,
                    int offset, int count, std::uint64_t frame);
  void RaiseCyclePeaks(proto::Direction direction, int pair, const float* l, const float* r, int count);

  // The inputs after gain and mute, for the outputs that monitor them.
  std::array<std::array<float, kChunk>, kChannels> inputs_{};
  std::array<float, kChunk> scratchL_{};
  std::array<float, kChunk> scratchR_{};
  LiveMeter meters_[2][proto::kPairsPerCard];
  // The cycle's peaks as they grow over its chunks (the process thread's own), then published.
  float cyclePeaks_[2][proto::kPairsPerCard][2]{};
  std::atomic<std::uint32_t> lastPeaks_[2][proto::kPairsPerCard][2]{};
  std::atomic<std::uint64_t> cycles_{0};
  std::atomic<std::uint64_t> position_{0};
  std::atomic<std::uint64_t> worstNs_{0};
  CycleTimes times_;
};

// Sources replaced in a LiveCardDsp, kept until every cycle that may still read them has ended.
class RetiredSources {
 public:
  void Retire(std::unique_ptr<const SignalSource> source, std::uint64_t cyclesAtRetirement);
  // Frees what no cycle can read any more: a cycle that began before the swap has ended once the
  // count of ended cycles has passed the count at retirement.
  void Collect(std::uint64_t cyclesNow);

 private:
  struct Retired {
    std::unique_ptr<const SignalSource> source;
    std::uint64_t cycles;
  };
  std::vector<Retired> retired_;
};

}  // namespace tarn::service
