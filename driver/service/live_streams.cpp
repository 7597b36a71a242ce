/*
 * Converts play requests to float blocks at the server's rate and adds them to a pair's timeline,
 * keeping a copy of each block so that it can be subtracted again. Play makes the handle's stream
 * on first use, picks a start frame beyond the safety margin and moves queuedUntil on, so that the
 * next block follows this one. Drop adds the kept samples once more with scale -1, then forgets
 * the stream.
 */
#include "driver/service/live_streams.h"

#include <algorithm>

namespace tarn::service {
namespace {

// A few hundred frames of latency for a quality that keeps music clean; the cost is the service
// thread's, never the cycle's.
constexpr int kConverter = SRC_SINC_FASTEST;

}  // namespace

std::vector<float> LiveStreams::Resample(Stream& stream, const proto::PlayRequest& request, std::uint32_t serverRate) {
  const std::size_t frames = std::min<std::size_t>(request.frames, proto::kMaxPlayFrames);
  std::vector<float> in(2 * frames);
  src_short_to_float_array(request.samples, in.data(), static_cast<int>(in.size()));
  if (request.rate == serverRate) return in;
  const double ratio = static_cast<double>(serverRate) / request.rate;
  // The converter's output can differ a little from frames times ratio, hence 64 spare frames:
  // 1000 frames from 44100 to 48000 get 1088 + 64 = 1152 frames, 2304 floats.
  std::vector<float> out(2 * (static_cast<std::size_t>(static_cast<double>(frames) * ratio) + 64));
  // Zeroed, so end_of_input is 0: the converter keeps the block's tail for the handle's next one.
  SRC_DATA data{};
  data.data_in = in.data();
  data.input_frames = static_cast<long>(frames);
  data.data_out = out.data();
  data.output_frames = static_cast<long>(out.size() / 2);
  data.src_ratio = ratio;
  if (src_process(stream.resampler, &data) != 0) return {};
  out.resize(2 * static_cast<std::size_t>(data.output_frames_gen));
  return out;
}

std::optional<proto::PlayReply> LiveStreams::Play(int card, int pair, const proto::PlayRequest& request) {
  LiveTimeline* timeline = audio_.Timeline(card, pair);
  const LiveCardDsp* dsp = audio_.Card(card);
  if (!timeline || !dsp) return std::nullopt;
  const std::uint32_t rate = audio_.Rate();
  Stream& stream = streams_[request.handle];
  if (!stream.resampler) {
    int error = 0;
    stream.resampler = src_new(kConverter, 2, &error);
    if (!stream.resampler) return proto::PlayReply{proto::kMmNoMem, 0};
    stream.card = card;
    stream.pair = pair;
  }
  const std::uint64_t position = dsp->Position();
  std::erase_if(stream.blocks, [&](const Block& b) { return b.end() <= position; });
  // With position 100000 and a margin of 16384, a handle queued until 110000 has run too dry and
  // starts at 116384; one queued until 120000 continues there.
  const std::uint64_t start = std::max(position + audio_.SafetyFrames(), stream.queuedUntil);
  const auto doneInMs = [&](std::uint64_t until) {
    return static_cast<std::uint32_t>((until - position) * 1000 / rate);
  };
  std::vector<float> samples = Resample(stream, request, rate);
  const std::uint64_t frames = samples.size() / 2;
  const std::uint64_t mostQueued = std::min<std::uint64_t>(timeline->Frames() - audio_.SafetyFrames(),
                                                           std::uint64_t{proto::kMaxQueuedMs} * rate / 1000);
  // Measured from the cycle's position, since the timeline holds a limited stretch from there on;
  // queuedUntil stays unchanged on refusal.
  if (start + frames - position > mostQueued) return proto::PlayReply{proto::kMmNoMem, doneInMs(start)};
  timeline->Add(start, samples.data(), frames, 1.0f);
  stream.queuedUntil = start + frames;
  stream.blocks.push_back({start, std::move(samples)});
  return proto::PlayReply{proto::kOk, doneInMs(stream.queuedUntil)};
}

void LiveStreams::Drop(std::uint32_t handle) {
  auto it = streams_.find(handle);
  if (it == streams_.end()) return;
  Stream& stream = it->second;
  LiveTimeline* timeline = audio_.Timeline(stream.card, stream.pair);
  const LiveCardDsp* dsp = audio_.Card(stream.card);
  if (timeline && dsp) {
    const std::uint64_t from = dsp->Position() + audio_.SafetyFrames();
    for (const Block& b : stream.blocks) {
      if (b.end() <= from) continue;
      // Only frames past the margin are taken back: with from 1000, a block of 300 frames at 900
      // skips 100 and subtracts the last 200.
      const std::uint64_t skip = from > b.start ? from - b.start : 0;
      timeline->Add(b.start + skip, b.samples.data() + 2 * skip, b.samples.size() / 2 - skip, -1.0f);
    }
  }
  src_delete(stream.resampler);
  streams_.erase(it);
}

// Frees the converters without touching any timeline, unlike Drop.
void LiveStreams::Clear() {
  for (auto& [handle, stream] : streams_) src_delete(stream.resampler);
  streams_.clear();
}

}  // namespace tarn::service
