// The cards' meters in memory shared with the driver modules (driver/protocol/meter_map.h): one
// file per card, made by the service that holds the machine's claim and removed when it ends.
#pragma once
#include <cstdint>
#include <ostream>

#include "driver/protocol/meter_map.h"

namespace tarn::service {

class MeterMaps {
 public:
  MeterMaps() = default;
  ~MeterMaps();
  MeterMaps(const MeterMaps&) = delete;
  MeterMaps& operator=(const MeterMaps&) = delete;

  // Lays down the map of each of the cards. A card whose file cannot be made goes without (its
  // readers ask the service, as before); the reason is told on errors.
  void Create(int cards, std::ostream& errors);

  using Peaks = std::uint32_t[2][proto::kPairsPerCard][2];
  void Write(int card, const Peaks& peaks);
  void SetAskService(int card, bool ask);
  // Slots written to the card's map so far; 0 without one.
  std::uint64_t Written(int card) const;

 private:
  proto::MeterMap* maps_[proto::kMaxCards] = {};
};

}  // namespace tarn::service
