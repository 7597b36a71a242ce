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
#include "driver/service/signal_source.h"

namespace tarn::service {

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

  LiveCardDsp();

  std::array<LivePairParams, proto::kPairsPerCard> pairs;

  // One cycle: nframes of the input ports into the output ports; frame is the card's sample
  // index of the first (it drives the sources). Real-time safe.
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
  // The longest processing of a cycle so far, in nanoseconds, measured in the cycle.
  std::uint64_t WorstCycleNs() const { return worstNs_.load(std::memory_order_relaxed); }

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
  std::atomic<std::uint64_t> worstNs_{0};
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
