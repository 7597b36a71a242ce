// The streams programs play on the output pairs of cards on the audio server: each block
// converted to the server's rate (with a resampler that keeps its state from block to block) and
// laid on its pair's timeline after what its handle queued before.
#pragma once
#include <samplerate.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "driver/protocol/protocol.h"
#include "driver/service/live_audio.h"

namespace tarn::service {

class LiveStreams {
 public:
  explicit LiveStreams(LiveAudio& audio) : audio_(audio) {}
  ~LiveStreams() { Clear(); }
  LiveStreams(const LiveStreams&) = delete;
  LiveStreams& operator=(const LiveStreams&) = delete;

  // Queues the block; the reply says when everything the handle queued has played, or refuses a
  // block beyond what the timeline holds. Nothing when the card is not on the server.
  std::optional<proto::PlayReply> Play(int card, int pair, const proto::PlayRequest& request);
  // Takes back what the handle queued and the cycle has not reached yet.
  void Drop(std::uint32_t handle);
  // The server has gone, and every stream with it.
  void Clear();

 private:
  struct Block {
    std::uint64_t start;
    std::vector<float> samples;  // interleaved stereo at the server's rate
    std::uint64_t end() const { return start + samples.size() / 2; }
  };
  struct Stream {
    int card = 0;
    int pair = 0;
    SRC_STATE* resampler = nullptr;
    std::uint64_t queuedUntil = 0;
    std::vector<Block> blocks;  // those the cycle has not passed, for Drop
  };

  std::vector<float> Resample(Stream& stream, const proto::PlayRequest& request, std::uint32_t serverRate);

  LiveAudio& audio_;
  std::map<std::uint32_t, Stream> streams_;
};

}  // namespace tarn::service
