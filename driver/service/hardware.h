// The simulated hardware as hardware.ini in the machine root describes it.
//
//   [Hardware]  Cards=1..4, DriverState=CODE, Card1State..Card4State=CODE,
//               Card1Devnode..Card4Devnode=VALUE, ForeignDevice=0|1|2, IdleSeconds=N
//   [Sources]   Card1In1-2=tone 1000 -6, Card1Out1-2=silence, ... (default program); a relative
//               file path is taken from the machine root
//   [Audio]     Server=auto|jack|none
//
// A bad or missing value is reported on the error stream and replaced by its default.
#pragma once
#include <cstdint>
#include <ostream>
#include <string>

#include "driver/protocol/protocol.h"

namespace tarn::service {

// Whether the cards are clients of the desktop's audio server: auto uses one that runs (never
// starting one) and falls back to the simulation without it; jack requires one; none never looks.
enum class AudioServerUse { Auto, Jack, None };

struct HardwareConfig {
  int cards = 2;
  std::int32_t driverState = 1;
  std::int32_t cardStates[proto::kMaxCards] = {1, 1, 1, 1};
  std::uint32_t devnodes[proto::kMaxCards] = {0x00005A01, 0x00005A02, 0x00005A03, 0x00005A04};
  std::uint32_t foreignDevice = proto::kForeignNone;
  int idleMs = 120000;  // the service ends after this long without clients
  proto::SourceSpec inSources[proto::kMaxCards][proto::kPairsPerCard]{};
  proto::SourceSpec outSources[proto::kMaxCards][proto::kPairsPerCard]{};
  AudioServerUse audioServer = AudioServerUse::Auto;
};

inline constexpr const char* kHardwareFile = "hardware.ini";  // in the machine root
// Overrides IdleSeconds, in milliseconds (tests use a short time).
inline constexpr const char* kIdleEnv = "TARN_CARD_IDLE_MS";

HardwareConfig LoadHardware(std::ostream& errors);
// The key of a pair's source in [Sources]: card 0, kIn, pair 1 -> "Card1In3-4".
std::string SourceKey(int card, proto::Direction direction, int pair);

}  // namespace tarn::service
