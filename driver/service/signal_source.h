// The signal sources of the simulated card: what feeds an input pair or plays on an output pair.
//
// Every source is a pure function of the sample index on the card's clock, so any stretch of it can
// be rendered when it is needed (a meter read) without a clock running in between.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "driver/protocol/protocol.h"
#include "driver/service/wavfile.h"

namespace tarn::service {

inline constexpr int kSampleRate = 48000;

class SignalSource {
 public:
  explicit SignalSource(std::uint32_t seed);

  // Takes the source over; a file that cannot be read is refused with the reason in *error and
  // the source left as it was.
  bool Set(const proto::SourceSpec& spec, std::string* error);
  const proto::SourceSpec& spec() const { return spec_; }

  // Writes frames [start, start + count) in full-scale units (1.0 = 32767).
  void Render(std::uint64_t start, int count, float* left, float* right) const;

 private:
  void RenderTone(std::uint64_t start, int count, float* left, float* right) const;
  void RenderNoise(std::uint64_t start, int count, float* left, float* right) const;
  void RenderProgram(std::uint64_t start, int count, float* out, std::uint32_t channel) const;
  void RenderFile(std::uint64_t start, int count, float* left, float* right) const;

  std::uint32_t seed_;
  proto::SourceSpec spec_{};
  std::shared_ptr<const WavData> wav_;
};

proto::SourceSpec MakeSource(proto::SourceKind kind, float hz = 0, float dbfs = 0,
                             const std::string& path = {});
double DbToGain(double db);

}  // namespace tarn::service
