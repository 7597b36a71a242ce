// What the card's gain, level, mute and route words mean, shared by the service and tarnctl.
#pragma once
#include <cstdint>
#include <optional>

namespace tarn::proto {

// Input gain: the word's high byte; 0x80 is 0 dB, each step half a dB (0xA4 = +18 dB).
constexpr double InputGainDb(std::uint16_t word) { return ((word >> 8) - 128) / 2.0; }

// Output level: bits 15..9 as the standard volume word; 127 is 0 dB, each step half a dB down;
// 0 (a word below 0x0200) is silence.
constexpr std::optional<double> OutputLevelDb(std::uint16_t word) {
  const int step = word >> 9;
  if (step == 0) return std::nullopt;
  return (step - 127) / 2.0;
}

constexpr bool Muted(std::uint16_t word) { return word != 0; }

inline constexpr std::uint16_t kNoMonitoring = 0xFFFF;

struct Route {
  bool onRec;
  bool onPunch;
  std::uint16_t source;  // input pair 0..3 of the same card, kNoMonitoring = none
};

constexpr Route DecodeRoute(std::uint32_t route) {
  return Route{(route & 0xFF) != 0, ((route >> 8) & 0xFF) != 0,
               static_cast<std::uint16_t>(route >> 16)};
}

constexpr std::uint16_t Left(std::uint32_t stereo) { return static_cast<std::uint16_t>(stereo); }
constexpr std::uint16_t Right(std::uint32_t stereo) {
  return static_cast<std::uint16_t>(stereo >> 16);
}

// The names tarnctl uses for the value kinds.
constexpr const char* ValueKindName(int kind) {
  constexpr const char* kNames[] = {"in-gain", "in-mute", "out-level", "out-mute", "route"};
  return kind >= 0 && kind < 5 ? kNames[kind] : "?";
}

}  // namespace tarn::proto
