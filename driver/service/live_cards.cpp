/*
 * Carries the analog section's state to the live cards. Connect opens the clients through
 * LiveAudio and publishes everything once; later Publish calls store gains and monitoring anew,
 * while a source goes out only when it differs from the copy kept in published_.
 */
#include "driver/service/live_cards.h"

#include <cstring>

#include "driver/protocol/levels.h"

namespace tarn::service {
namespace {

bool SameSource(const proto::SourceSpec& a, const proto::SourceSpec& b) {
  // The path comparison is bounded by the array, so a path that fills it without a terminator is
  // still compared within its limits.
  return a.kind == b.kind && a.hz == b.hz && a.dbfs == b.dbfs &&
         std::strncmp(a.path, b.path, sizeof a.path) == 0;
}

}  // namespace

LiveCards::LiveCards(AudioServerUse use, std::ostream& errors) : use_(use), audio_(errors) {}

bool LiveCards::Connect(const AnalogSection& analog, unsigned presentMask, std::string* why) {
  if (use_ == AudioServerUse::None) {
    if (why) *why = "hardware.ini says Server=none";
    return false;
  }
  // Must come before audio_.Connect, which closes the old clients and frees their timelines.
  streams_.Clear();
  if (!audio_.Connect(presentMask, why)) return false;
  // A new client plays the ports until told otherwise.
  for (auto& direction : published_) {
    for (auto& card : direction) {
      // A new client's source slots are empty. With the old specs left here, an unchanged source
      // would look published already and never reach the new client.
      for (proto::SourceSpec& spec : card) spec = proto::SourceSpec{proto::kProgram};
    }
  }
  Publish(analog, presentMask);
  return true;
}

void LiveCards::Publish(const AnalogSection& analog, unsigned presentMask) {
  for (int card = 0; card < proto::kMaxCards; ++card) {
    LiveCardDsp* dsp = (presentMask & (1u << card)) ? audio_.Card(card) : nullptr;
    if (!dsp) continue;
    for (int p = 0; p < proto::kPairsPerCard; ++p) {
      const PairState& s = analog.pair(card, p);
      LivePairParams& params = dsp->pairs[p];
      const std::uint32_t gain = s.mixer.values[proto::kInGain];
      const std::uint32_t inMute = s.mixer.values[proto::kInMute];
      const std::uint32_t level = s.mixer.values[proto::kOutLevel];
      const std::uint32_t outMute = s.mixer.values[proto::kOutMute];
      // The mute goes in with the gain, so the cycle applies one factor per side. Each value is
      // stored on its own; a cycle may meet some new and some old.
      params.inGain[0] = InputGain(proto::Left(gain), proto::Left(inMute));
      params.inGain[1] = InputGain(proto::Right(gain), proto::Right(inMute));
      params.outGain[0] = OutputGain(proto::Left(level), proto::Left(outMute));
      params.outGain[1] = OutputGain(proto::Right(level), proto::Right(outMute));
      // -1 monitors nothing; ProcessChunk skips values outside the range of pairs.
      params.monitored = analog.Monitoring(card, p) ? proto::DecodeRoute(s.mixer.values[proto::kRoute]).source : -1;
      PublishSource(card, p, proto::kIn, s.inSource);
      PublishSource(card, p, proto::kOut, s.outSource);
    }
  }
}

// The default source, program material, stands for the world outside the card: on live audio
// that is what the input ports bring, and nothing extra on the outputs.
void LiveCards::PublishSource(int card, int pair, proto::Direction direction, const SignalSource& source) {
  proto::SourceSpec& published = published_[direction][card][pair];
  if (SameSource(published, source.spec())) return;
  published = source.spec();
  // The cycle gets its own copy, so later changes to the PairState do not touch what it is
  // reading.
  audio_.SetSource(card, pair, direction,
                   source.spec().kind == proto::kProgram ? nullptr : std::make_unique<const SignalSource>(source));
}

std::optional<Peaks> LiveCards::TakePeaks(proto::Direction direction, int card, int pair) {
  LiveCardDsp* dsp = audio_.Card(card);
  // No value means the card is not live, which a caller can tell apart from live silence.
  if (!dsp) return std::nullopt;
  return dsp->TakePeaks(direction, pair);
}

std::optional<Peaks> LiveCards::LastPeaks(proto::Direction direction, int card, int pair) {
  LiveCardDsp* dsp = audio_.Card(card);
  if (!dsp) return std::nullopt;
  return dsp->LastPeaks(direction, pair);
}

}  // namespace tarn::service
