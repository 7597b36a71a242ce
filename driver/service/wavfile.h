// Reading a WAV file into memory as a stereo source for the simulated card.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarn::service {

// Interleaved stereo samples in full-scale units (1.0 = 32767); mono files are doubled.
struct WavData {
  std::vector<float> samples;
  std::uint32_t rate = 0;  // frames per second, as the file gives it
  std::size_t frames() const { return samples.size() / 2; }
};

// Reads 16-bit PCM (mono or stereo, plain or in the extensible format). On failure returns
// nothing and says why in *error.
std::optional<WavData> LoadWav(const std::filesystem::path& path, std::string* error);

}  // namespace tarn::service
