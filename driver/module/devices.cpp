/*
 * Turns the service's hardware report into the list whose index is the wave device id, so the
 * order in which devices are pushed decides the ids programs see.
 */
#include "driver/module/devices.h"

namespace tarndrv {

std::vector<Device> ListDevices(const tarn::proto::HardwareReply& hw, tarn::proto::Direction dir) {
  const bool input = dir == tarn::proto::kIn;
  std::vector<Device> devices;
  for (std::uint32_t card = 0; card < hw.numCards && card < tarn::proto::kMaxCards; ++card) {
    // An absent card takes no ids but keeps its channel numbers: with cards 0 and 2 present, id 4
    // is card 2, pair 0, named 17-18 (2 * 8 + 0 * 2 + 1 = 17).
    if ((hw.presentMask & (1u << card)) == 0) continue;
    for (int pair = 0; pair < tarn::proto::kPairsPerCard; ++pair) {
      const int first = static_cast<int>(card) * 8 + pair * 2 + 1;
      devices.push_back(Device{kManufacturer, input ? kProductInput : kProductOutput,
                               std::string(input ? "Tarn8-M Record " : "Tarn8-M Playback ") +
                                   std::to_string(first) + "-" + std::to_string(first + 1),
                               static_cast<int>(card), pair});
    }
  }
  switch (hw.foreignDevice) {
    case tarn::proto::kForeignOtherMaker:
      devices.push_back(Device{1, 100, input ? "Line In 1-2" : "Speakers 1-2", -1, -1});
      break;
    case tarn::proto::kForeignOtherProduct:
      devices.push_back(Device{kManufacturer, 21, input ? "Tarn8-M Digital In 1-2" : "Tarn8-M Digital Out 1-2", -1, -1});
      break;
    default:
      break;
  }
  return devices;
}

}  // namespace tarndrv
