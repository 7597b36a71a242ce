// Reading a WAV file into memory as a stereo source for the simulated card.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarn::service {

// Interleaved stereo samples in full-scale units (1.0 = 32767); mono files are doubled.
struct WavData {
  std::vector<float> samples;
  std::size_t frames() const { return samples.size() / 2; }
};

// Reads 16-bit PCM (mono or stereo); any sample rate is played at the card's rate. On failure
// returns nothing and says why in *error.
std::optional<WavData> LoadWav(const std::filesystem::path& path, std::string* error);

}  // namespace tarn::service
