// WAV files for the tests, with the layouts that readers get wrong.
#pragma once
#include <cstdint>
#include <string>

namespace tarn::test {

struct WavLayout {
  std::uint32_t rate = 48000;
  std::uint16_t channels = 1;
  std::uint32_t frames = 4800;
  bool extensible = false;         // WAVE_FORMAT_EXTENSIBLE with subFormat's tag
  std::uint16_t subFormat = 1;     // 1 PCM, 3 IEEE float
  bool fmt = true;                 // without it, only the data chunk
  bool dataBeforeFmt = false;
};

// 16-bit samples of a full-scale square wave (period 48 frames).
std::string WavBytes(const WavLayout& layout);

}  // namespace tarn::test
