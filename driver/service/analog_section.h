// The analog section of the simulated cards: per stereo pair the mixer values, the record and
// punch-in state, the sources, and the signal chain from source to peak.
//
// Input pair: source -> gain -> mute -> converter clip.
// Output pair: source + played streams + the monitored input pair when its route says so -> level -> mute -> clip.
#pragma once
#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "driver/protocol/protocol.h"
#include "driver/service/hardware.h"
#include "driver/service/mixer_store.h"
#include "driver/service/played_stream.h"
#include "driver/service/signal_source.h"

namespace tarn::service {

using Peaks = std::array<std::uint32_t, 2>;

// The linear factor of one side's gain or level word with its mute word; 0 when muted.
float InputGain(std::uint16_t word, std::uint16_t mute);
float OutputGain(std::uint16_t word, std::uint16_t mute);

struct PairState {
  explicit PairState(std::uint32_t seed) : inSource(seed), outSource(seed + 1) {}
  MixerValues mixer;
  bool recordFlag = false;  // tarnctl record
  bool punch = false;
  int audioIn = 0;          // audio streams open on the input device
  int audioOut = 0;
  SignalSource inSource;
  SignalSource outSource;
  PlayedStream played;      // what programs play on the output pair, beside its source
  // Set messages that reached the pair through its wave devices, by ValueKind, counted whether
  // or not they changed the value: what programs wrote, as tarnctl status shows it.
  std::array<std::uint32_t, proto::kValueKinds> deviceWrites{};

  bool recording() const { return recordFlag || audioIn > 0; }
  std::uint32_t stateBits() const;
};

class AnalogSection {
 public:
  // Sources that cannot be set up (a missing file) are reported on errors and left as program.
  AnalogSection(const HardwareConfig& hw, std::ostream& errors);

  PairState& pair(int card, int pair) { return pairs_[Index(card, pair)]; }
  const PairState& pair(int card, int pair) const { return pairs_[Index(card, pair)]; }

  // Whether output pair p of the card hears its route's input pair now.
  bool Monitoring(int card, int pair) const;
  // The largest absolute sample per channel over frames [from, to), on the 0..32767 scale.
  Peaks Measure(proto::Direction direction, int card, int pair, std::uint64_t from,
                std::uint64_t to) const;

 private:
  static constexpr int kBlock = 1024;
  static int Index(int card, int pair) { return card * proto::kPairsPerCard + pair; }
  void SetHardwareSource(int card, int pair, proto::Direction direction, const proto::SourceSpec& spec,
                         std::ostream& errors);
  void RenderInput(int card, int pair, std::uint64_t start, int count, float* l, float* r) const;
  void RenderOutput(int card, int pair, std::uint64_t start, int count, float* l, float* r) const;

  std::vector<PairState> pairs_;
};

}  // namespace tarn::service
