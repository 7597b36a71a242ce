// The wave devices the card presents: per present card four input and four output pairs, named
// after their channels counted across cards, and optionally one foreign device at the end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "driver/protocol/protocol.h"

namespace tarndrv {

inline constexpr std::uint16_t kManufacturer = 23150;
inline constexpr std::uint16_t kProductInput = 19;
inline constexpr std::uint16_t kProductOutput = 20;

struct Device {
  std::uint16_t manufacturer;
  std::uint16_t product;
  std::string name;
  int card;  // -1 for the foreign device
  int pair;
};

// The devices of one direction, in device id order, for the hardware the service reports.
std::vector<Device> ListDevices(const tarn::proto::HardwareReply& hw, tarn::proto::Direction dir);

}  // namespace tarndrv
