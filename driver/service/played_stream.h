// The samples programs play on an output pair, placed on the card's time line: each block starts
// where its handle's previous block ended (or now, when the handle ran dry).
#pragma once
#include <cstdint>
#include <vector>

#include "driver/protocol/protocol.h"

namespace tarn::service {

class PlayedStream {
 public:
  // Queues the request's frames, resampled to the card's rate, from frame `start` on; returns the
  // frame after the last one.
  std::uint64_t Queue(std::uint32_t handle, std::uint64_t start, const proto::PlayRequest& request);
  // The frames of the card's rate that the request's frames take.
  static std::uint64_t FramesOf(const proto::PlayRequest& request);
  // Adds the played samples of frames [start, start + count) to l and r.
  void AddTo(std::uint64_t start, int count, float* l, float* r) const;
  // Forgets blocks that ended before frame `before`.
  void Forget(std::uint64_t before);
  // Drops what the handle queued from frame `from` on.
  void Drop(std::uint32_t handle, std::uint64_t from);

 private:
  struct Block {
    std::uint32_t handle;
    std::uint64_t start;
    std::vector<float> samples;  // interleaved stereo, 1.0 = full scale
    std::uint64_t end() const { return start + samples.size() / 2; }
  };
  std::vector<Block> blocks_;
};

}  // namespace tarn::service
