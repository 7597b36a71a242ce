// What the card's gain, level, mute and route words mean, shared by the service and tarnctl.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tarn::proto {

// The gain law is the panels' scales: a fader whose knob stands at a scale label applies that
// label's gain, and between two labels the gain moves evenly with the knob. Each point is the
// fader position whose knob centre is nearest the label's centre (the input "0" keeps 0x80, 1.4 px
// above, so a card's default word stays 0 dB). Past the last label the end segment goes on.
struct ScalePoint {
  int position;
  double db;
};
inline constexpr ScalePoint kInputScale[] = {{34, -40}, {53, -30}, {84, -20}, {103, -10},
                                             {128, 0},  {149, 10}, {164, 18}};
inline constexpr ScalePoint kOutputScale[] = {{7, -60},  {23, -45},  {35, -40}, {49, -30},
                                              {75, -20}, {102, -10}, {127, 0}};

template <std::size_t N>
constexpr double DbOnScale(const ScalePoint (&scale)[N], int position) {
  std::size_t upper = 1;
  while (upper + 1 < N && position > scale[upper].position) ++upper;
  const ScalePoint& a = scale[upper - 1];
  const ScalePoint& b = scale[upper];
  return a.db + (b.db - a.db) * (position - a.position) / (b.position - a.position);
}

// Input gain: the word's high byte is the fader position.
constexpr double InputGainDb(std::uint16_t word) { return DbOnScale(kInputScale, word >> 8); }

// Output level: bits 15..9 are the fader position; 0 (a word below 0x0200) is silence.
constexpr std::optional<double> OutputLevelDb(std::uint16_t word) {
  const int position = word >> 9;
  if (position == 0) return std::nullopt;
  return DbOnScale(kOutputScale, position);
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
