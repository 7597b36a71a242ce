// What the card's gain, level, mute and route words mean, shared by the service and tarnctl.
#pragma once
#include <cstdint>

#include "platform/drivers/tarndrv.h"

namespace tarn::proto {

// The gain law is the one the driver's interface gives its applications.
using ::DbOnScale;
using ::InputGainDb;
using ::kInputScale;
using ::kOutputScale;
using ::OutputLevelDb;
using ::ScalePoint;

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
