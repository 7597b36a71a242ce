/*
 * Computes what each stereo pair of the simulated cards sounds like for a range of frames and
 * reduces it to peaks. Measure walks the range in blocks and calls RenderInput or RenderOutput,
 * which start from the pair's source and apply its mixer values; a monitored output renders its
 * input pair through RenderInput as well. Measuring is const and uses the values in force at the
 * call, so a caller that changes a pair must measure the earlier frames first.
 */
#include "driver/service/analog_section.h"

#include <algorithm>
#include <cmath>

#include "driver/protocol/levels.h"
#include "driver/protocol/source_text.h"

namespace tarn::service {
namespace {

void ScaleAndClip(float* samples, int count, float gain) {
  for (int i = 0; i < count; ++i) samples[i] = std::clamp(samples[i] * gain, -1.0f, 1.0f);
}

float PeakOf(const float* samples, int count) {
  float peak = 0;
  for (int i = 0; i < count; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

// A peak of 0.5 gives 16383.5, which lround takes to 16384; the limit at 1.0 keeps the result
// within 32767.
std::uint32_t ToScale(float peak) {
  return static_cast<std::uint32_t>(std::lround(std::min(peak, 1.0f) * 32767.0f));
}

}  // namespace

float InputGain(std::uint16_t word, std::uint16_t mute) {
  return proto::Muted(mute) ? 0.0f : static_cast<float>(DbToGain(proto::InputGainDb(word)));
}

// A level word without a dB value counts as silence, just like a mute.
float OutputGain(std::uint16_t word, std::uint16_t mute) {
  const auto db = proto::OutputLevelDb(word);
  return proto::Muted(mute) || !db ? 0.0f : static_cast<float>(DbToGain(*db));
}

std::uint32_t PairState::stateBits() const {
  return (recording() ? kInputRecording : 0) | (punch ? kInputPunchIn : 0);
}

AnalogSection::AnalogSection(const HardwareConfig& hw, std::ostream& errors) {
  pairs_.reserve(proto::kMaxCards * proto::kPairsPerCard);
  for (int c = 0; c < proto::kMaxCards; ++c) {
    for (int p = 0; p < proto::kPairsPerCard; ++p) {
      // Index times two leaves two seeds for each pair, one per source: index 0 gets 1 and 2,
      // index 1 gets 3 and 4.
      pairs_.emplace_back(static_cast<std::uint32_t>(Index(c, p) * 2 + 1));
      SetHardwareSource(c, p, proto::kIn, hw.inSources[c][p], errors);
      SetHardwareSource(c, p, proto::kOut, hw.outSources[c][p], errors);
    }
  }
}

// Each line stands on its own: a source that cannot be played leaves the pair's other one as read.
void AnalogSection::SetHardwareSource(int card, int p, proto::Direction direction,
                                      const proto::SourceSpec& spec, std::ostream& errors) {
  PairState& state = pairs_[Index(card, p)];
  std::string why;
  if (!(direction == proto::kIn ? state.inSource : state.outSource).Set(spec, &why)) {
    errors << "hardware.ini: [Sources] " << SourceKey(card, direction, p) << "="
           << proto::FormatSource(spec) << ": " << why << "; using program\n";
  }
}

bool AnalogSection::Monitoring(int card, int p) const {
  const auto route = proto::DecodeRoute(pair(card, p).mixer.values[proto::kRoute]);
  // A route whose source is no pair of the card means no monitoring; the check must come before
  // that number is used as an index.
  if (route.source >= proto::kPairsPerCard) return false;
  const PairState& input = pair(card, route.source);
  if (route.onPunch) return input.punch;
  if (route.onRec) return input.recording();
  return true;
}

void AnalogSection::RenderInput(int card, int p, std::uint64_t start, int count, float* l,
                                float* r) const {
  const PairState& s = pair(card, p);
  s.inSource.Render(start, count, l, r);
  const std::uint32_t gain = s.mixer.values[proto::kInGain];
  const std::uint32_t mute = s.mixer.values[proto::kInMute];
  ScaleAndClip(l, count, InputGain(proto::Left(gain), proto::Left(mute)));
  ScaleAndClip(r, count, InputGain(proto::Right(gain), proto::Right(mute)));
}

void AnalogSection::RenderOutput(int card, int p, std::uint64_t start, int count, float* l,
                                 float* r) const {
  const PairState& s = pair(card, p);
  const std::uint32_t level = s.mixer.values[proto::kOutLevel];
  const std::uint32_t mute = s.mixer.values[proto::kOutMute];
  const float gainL = OutputGain(proto::Left(level), proto::Left(mute));
  const float gainR = OutputGain(proto::Right(level), proto::Right(mute));
  if (gainL == 0 && gainR == 0) {  // nothing is heard: skip the sources
    std::fill_n(l, count, 0.0f);
    std::fill_n(r, count, 0.0f);
    return;
  }
  s.outSource.Render(start, count, l, r);
  // Streams and the monitored input are added before level and clip, so the mute and level of the
  // output act on the whole sum, and only the sum is clipped here.
  s.played.AddTo(start, count, l, r);
  if (Monitoring(card, p)) {
    // These buffers hold kBlock frames, so count must not be larger; Measure sees to that.
    float inL[kBlock], inR[kBlock];
    const int source = proto::DecodeRoute(s.mixer.values[proto::kRoute]).source;
    RenderInput(card, source, start, count, inL, inR);
    for (int i = 0; i < count; ++i) {
      l[i] += inL[i];
      r[i] += inR[i];
    }
  }
  ScaleAndClip(l, count, gainL);
  ScaleAndClip(r, count, gainR);
}

// A range of 2400 frames is rendered as 1024, 1024 and 352, and the largest peak of the three is
// kept. An empty range gives zeros.
Peaks AnalogSection::Measure(proto::Direction direction, int card, int p, std::uint64_t from,
                             std::uint64_t to) const {
  float peakL = 0, peakR = 0;
  float l[kBlock], r[kBlock];
  for (std::uint64_t at = from; at < to;) {
    const int count = static_cast<int>(std::min<std::uint64_t>(kBlock, to - at));
    if (direction == proto::kIn) {
      RenderInput(card, p, at, count, l, r);
    } else {
      RenderOutput(card, p, at, count, l, r);
    }
    peakL = std::max(peakL, PeakOf(l, count));
    peakR = std::max(peakR, PeakOf(r, count));
    at += static_cast<std::uint64_t>(count);
  }
  return {ToScale(peakL), ToScale(peakR)};
}

}  // namespace tarn::service
