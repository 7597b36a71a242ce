/*
 * Computes a card's sound inside the server's process cycle. Process cuts the cycle into chunks,
 * ProcessChunk renders the inputs and then the outputs, and the peaks, timing, position and cycle
 * count are published at the end. Parameters come in and measurements go out through atomics
 * rather than a lock. LiveTimeline is a ring where stream samples are laid ahead of the cycle,
 * which empties each frame as it plays it. RetiredSources keeps replaced sources until the cycle
 * count has moved on.
 */
#include "driver/service/live_dsp.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tarn::service {
namespace {

void ScaleAndClip(float* samples, int count, float gain) {
  for (int i = 0; i < count; ++i) samples[i] = std::clamp(samples[i] * gain, -1.0f, 1.0f);
}

std::uint32_t ToScale(float peak) {
  // Full scale becomes 32767 and 0.5 becomes 16384; the minimum keeps a louder peak from going
  // beyond.
  return static_cast<std::uint32_t>(std::lround(std::min(peak, 1.0f) * 32767.0f));
}

}  // namespace

// Reading and zeroing are one step, so a peak raised at the same moment counts either now or at
// the next take.
std::array<std::uint32_t, 2> LiveMeter::Take() { return {peak[0].exchange(0), peak[1].exchange(0)}; }

void LiveMeter::Raise(int side, std::uint32_t value) {
  std::uint32_t seen = peak[side].load(std::memory_order_relaxed);
  // A failed exchange reloads seen, so the loop ends once the value is stored or one at least as
  // high is there. Take may put a zero in between.
  while (value > seen && !peak[side].compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

LiveCardDsp::LiveCardDsp() {
  for (LivePairParams& p : pairs) {
    // Unity gain, so the card passes sound unchanged until its state is published.
    for (int side = 0; side < 2; ++side) {
      p.inGain[side] = 1.0f;
      p.outGain[side] = 1.0f;
    }
  }
}

void LiveCardDsp::Process(const std::array<const float*, kChannels>& in, const std::array<float*, kChannels>& out,
                          int nframes, std::uint64_t frame) {
  const auto begin = std::chrono::steady_clock::now();
  for (auto& direction : cyclePeaks_) {
    for (auto& pair : direction) pair[0] = pair[1] = 0.0f;
  }
  for (int offset = 0; offset < nframes; offset += kChunk) {
    // The last chunk may be shorter: with chunks of 256, 600 frames would run as 256, 256 and 88.
    const int count = std::min(kChunk, nframes - offset);
    ProcessChunk(in, out, offset, count, frame + static_cast<std::uint64_t>(offset));
  }
  for (int d = 0; d < 2; ++d) {
    for (int p = 0; p < proto::kPairsPerCard; ++p) {
      for (int side = 0; side < 2; ++side) {
        const std::uint32_t value = ToScale(cyclePeaks_[d][p][side]);
        meters_[d][p].Raise(side, value);
        lastPeaks_[d][p][side].store(value, std::memory_order_relaxed);
      }
    }
  }
  const auto ns = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - begin).count());
  if (ns > worstNs_.load(std::memory_order_relaxed)) worstNs_.store(ns, std::memory_order_relaxed);
  times_.Add(ns);
  position_.store(frame + static_cast<std::uint64_t>(nframes), std::memory_order_release);
  // Counted last, after the final use of any source: RetiredSources takes a higher count as proof
  // that the cycle has let go of it.
  cycles_.fetch_add(1);
}

void LiveCardDsp::ProcessChunk(const std::array<const float*, kChannels>& in,
                               const std::array<float*, kChannels>& out, int offset, int count,
                               std::uint64_t frame) {
  // The inputs of all pairs are finished before any output, because an output may monitor any
  // pair, also a later one.
  for (int p = 0; p < proto::kPairsPerCard; ++p) {
    LivePairParams& params = pairs[p];
    float* l = inputs_[2 * p].data();
    float* r = inputs_[2 * p + 1].data();
    // Loaded once per chunk, so a swap by the service takes effect at the next chunk and never in
    // the middle of a Render.
    if (const SignalSource* source = params.inSource.load()) {
      source->Render(frame, count, l, r);
    } else {
      std::copy_n(in[2 * p] + offset, count, l);
      std::copy_n(in[2 * p + 1] + offset, count, r);
    }
    ScaleAndClip(l, count, params.inGain[0].load(std::memory_order_relaxed));
    ScaleAndClip(r, count, params.inGain[1].load(std::memory_order_relaxed));
    RaiseCyclePeaks(proto::kIn, p, l, r, count);
  }
  for (int p = 0; p < proto::kPairsPerCard; ++p) {
    LivePairParams& params = pairs[p];
    float* l = out[2 * p] + offset;
    float* r = out[2 * p + 1] + offset;
    if (const SignalSource* source = params.outSource.load()) {
      source->Render(frame, count, l, r);
    } else {
      std::fill_n(l, count, 0.0f);
      std::fill_n(r, count, 0.0f);
    }
    if (LiveTimeline* streams = params.streams.load(std::memory_order_acquire)) streams->MixInto(frame, count, l, r);
    const int monitored = params.monitored.load(std::memory_order_relaxed);
    if (monitored >= 0 && monitored < proto::kPairsPerCard) {
      const float* inL = inputs_[2 * monitored].data();
      const float* inR = inputs_[2 * monitored + 1].data();
      for (int i = 0; i < count; ++i) {
        l[i] += inL[i];
        r[i] += inR[i];
      }
    }
    // The sum is clipped only here, after the gain: 0.8 played plus 0.6 monitored at gain 0.5
    // gives a clean 0.7.
    ScaleAndClip(l, count, params.outGain[0].load(std::memory_order_relaxed));
    ScaleAndClip(r, count, params.outGain[1].load(std::memory_order_relaxed));
    RaiseCyclePeaks(proto::kOut, p, l, r, count);
  }
}

void LiveCardDsp::RaiseCyclePeaks(proto::Direction direction, int pair, const float* l, const float* r, int count) {
  float* peaks = cyclePeaks_[direction][pair];
  for (int i = 0; i < count; ++i) {
    peaks[0] = std::max(peaks[0], std::fabs(l[i]));
    peaks[1] = std::max(peaks[1], std::fabs(r[i]));
  }
}

std::array<std::uint32_t, 2> LiveCardDsp::LastPeaks(proto::Direction direction, int pair) const {
  // Unlike LiveMeter::Take this leaves the values in place, so it can be asked repeatedly within a
  // cycle.
  return {lastPeaks_[direction][pair][0].load(std::memory_order_relaxed),
          lastPeaks_[direction][pair][1].load(std::memory_order_relaxed)};
}

// The frame count must be a power of two for the mask to work: with 8 frames the mask is 7 and
// frame 10 lands in slot 2. Each frame takes two samples, left then right.
LiveTimeline::LiveTimeline(std::size_t frames)
    : mask_(frames - 1), samples_(std::make_unique<std::atomic<float>[]>(2 * frames)) {}

// Adds to what is there, so streams can overlap. Load and store are separate steps, so the caller
// must stay ahead of the frames being mixed, or an update could be lost.
void LiveTimeline::Add(std::uint64_t at, const float* interleaved, std::size_t frames, float scale) {
  for (std::size_t i = 0; i < frames; ++i) {
    const std::size_t slot = 2 * ((at + i) & mask_);
    for (int side = 0; side < 2; ++side) {
      std::atomic<float>& sample = samples_[slot + side];
      sample.store(sample.load(std::memory_order_relaxed) + scale * interleaved[2 * i + side],
                   std::memory_order_relaxed);
    }
  }
}

void LiveTimeline::MixInto(std::uint64_t at, int count, float* l, float* r) {
  // Frames of cycles that never ran would sound when the line comes round again.
  if (mixedAny_ && at > mixedTo_) {
    // With 8 frames, mixedTo_ at 100 and a cycle at 104, frames 100 to 103 are cleared, slots 4 to
    // 7. A gap longer than the ring needs just one round.
    const std::uint64_t missed = std::min<std::uint64_t>(at - mixedTo_, mask_ + 1);
    for (std::uint64_t f = 0; f < missed; ++f) {
      const std::size_t slot = 2 * ((mixedTo_ + f) & mask_);
      samples_[slot].store(0.0f, std::memory_order_relaxed);
      samples_[slot + 1].store(0.0f, std::memory_order_relaxed);
    }
  }
  mixedAny_ = true;
  mixedTo_ = at + static_cast<std::uint64_t>(count);
  // The service keeps off these frames now, so a plain load and store will do.
  for (int i = 0; i < count; ++i) {
    const std::size_t slot = 2 * ((at + static_cast<std::uint64_t>(i)) & mask_);
    l[i] += samples_[slot].load(std::memory_order_relaxed);
    r[i] += samples_[slot + 1].load(std::memory_order_relaxed);
    // Emptied once played, since the same slot serves the frame one ring length later.
    samples_[slot].store(0.0f, std::memory_order_relaxed);
    samples_[slot + 1].store(0.0f, std::memory_order_relaxed);
  }
}

void RetiredSources::Retire(std::unique_ptr<const SignalSource> source, std::uint64_t cyclesAtRetirement) {
  // Null arrives when the replaced slot was empty; there is nothing to keep.
  if (source) retired_.push_back({std::move(source), cyclesAtRetirement});
}

void RetiredSources::Collect(std::uint64_t cyclesNow) {
  // Strictly greater: a source retired at 10 stays while the count is 10, as that cycle may still
  // be reading it, and goes at 11.
  std::erase_if(retired_, [cyclesNow](const Retired& r) { return cyclesNow > r.cycles; });
}

}  // namespace tarn::service
