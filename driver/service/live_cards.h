// The analog section heard on live audio: connects the cards to the audio server as the machine's
// hardware.ini allows, publishes each pair's gains, levels, mutes, monitoring and sources to the
// process cycle after every change, and hands out the peaks the cycle measured.
#pragma once
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "driver/service/analog_section.h"
#include "driver/service/hardware.h"
#include "driver/service/live_audio.h"
#include "driver/service/live_streams.h"

namespace tarn::service {

class LiveCards {
 public:
  LiveCards(AudioServerUse use, std::ostream& errors);

  AudioServerUse use() const { return use_; }
  bool Connected() const { return audio_.Connected(); }
  // Connects the present cards and publishes their state; false (the reason in *why) without a
  // server or when the machine uses none.
  bool Connect(const AnalogSection& analog, unsigned presentMask, std::string* why);
  // The server has gone: the cards fall back to their simulated sources, and the streams end.
  void Disconnect() {
    streams_.Clear();
    audio_.Disconnect();
  }
  int LostFd() const { return audio_.LostFd(); }
  bool TakeLost() { return audio_.TakeLost(); }

  // Brings every live card up to the analog section's state; cheap when nothing changed.
  void Publish(const AnalogSection& analog, unsigned presentMask);
  // The peaks of a live pair since they were last taken, and those of the last cycle; nothing
  // when the card is not live.
  std::optional<Peaks> TakePeaks(proto::Direction direction, int card, int pair);
  std::optional<Peaks> LastPeaks(proto::Direction direction, int card, int pair);

  LiveAudio::Status Describe() const { return audio_.Describe(); }

  // A block of a stream on a live output pair; nothing when the card is not on the server.
  std::optional<proto::PlayReply> Play(int card, int pair, const proto::PlayRequest& request) {
    return streams_.Play(card, pair, request);
  }
  void StopStream(std::uint32_t handle) { streams_.Drop(handle); }

 private:
  void PublishSource(int card, int pair, proto::Direction direction, const SignalSource& source);

  AudioServerUse use_;
  LiveAudio audio_;
  LiveStreams streams_{audio_};
  // What each pair's cycle plays now, to publish a source only when it changed.
  proto::SourceSpec published_[2][proto::kMaxCards][proto::kPairsPerCard]{};
};

}  // namespace tarn::service
