/*
 * Holds queued blocks at the card's rate on an absolute frame line and sums those that overlap a
 * requested range. Queue returns the end frame, which the caller passes as the next start to join
 * blocks.
 */
#include "driver/service/played_stream.h"

#include <algorithm>

#include "driver/service/signal_source.h"

namespace tarn::service {

std::uint64_t PlayedStream::FramesOf(const proto::PlayRequest& request) {
  // Widened before multiplying, then rounded down: 100 frames at half of kSampleRate become 200.
  return static_cast<std::uint64_t>(request.frames) * kSampleRate / request.rate;
}

std::uint64_t PlayedStream::Queue(std::uint32_t handle, std::uint64_t start,
                                  const proto::PlayRequest& request) {
  const std::uint64_t frames = FramesOf(request);
  Block block{handle, start, std::vector<float>(2 * frames)};
  for (std::uint64_t i = 0; i < frames; ++i) {
    // Rounding down here and in FramesOf keeps this index below request.frames.
    const std::uint64_t from = i * request.rate / kSampleRate;  // nearest earlier frame
    block.samples[2 * i] = request.samples[2 * from] / 32767.0f;
    block.samples[2 * i + 1] = request.samples[2 * from + 1] / 32767.0f;
  }
  blocks_.push_back(std::move(block));
  return start + frames;
}

void PlayedStream::AddTo(std::uint64_t start, int count, float* l, float* r) const {
  const std::uint64_t end = start + static_cast<std::uint64_t>(count);
  for (const Block& b : blocks_) {
    // Without overlap from is not below to, and the loop adds nothing.
    const std::uint64_t from = std::max(start, b.start), to = std::min(end, b.end());
    for (std::uint64_t f = from; f < to; ++f) {
      l[f - start] += b.samples[2 * (f - b.start)];
      r[f - start] += b.samples[2 * (f - b.start) + 1];
    }
  }
}

void PlayedStream::Forget(std::uint64_t before) {
  std::erase_if(blocks_, [&](const Block& b) { return b.end() < before; });
}

void PlayedStream::Drop(std::uint32_t handle, std::uint64_t from) {
  // Whole blocks go first, so those left to cut start before from and the subtraction cannot wrap:
  // a block at 100 cut at 120 keeps 20 frames, 40 samples.
  std::erase_if(blocks_, [&](const Block& b) { return b.handle == handle && b.start >= from; });
  for (Block& b : blocks_) {
    if (b.handle == handle && b.end() > from) b.samples.resize(2 * (from - b.start));
  }
}

}  // namespace tarn::service
