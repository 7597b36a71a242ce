// The card service's meter maps as this module sees them: each card's file mapped read-only on
// first use, as a driver maps its card's meters, until nothing meters any more or the module
// connects to a new service. Callers hold the meter reads' lock.
#pragma once
#include "driver/protocol/meter_map.h"

namespace tarndrv {

// The card's map, or null when the service offers none (an older service, a file missing or not
// understood): the card's meters are then read by request.
const tarn::proto::MeterMap* MeterMapOf(int card);
// Every map is let go: nothing meters, or a new service makes maps of its own.
void ForgetMeterMaps();

}  // namespace tarndrv
