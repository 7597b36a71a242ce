// The card service's meter maps as this module sees them: each card's file mapped read-only on
// first use, as a driver maps its card's meters, until the module connects to a new service.
// Callers hold the meter reads' lock.
#pragma once
#include "driver/protocol/meter_map.h"

namespace tarndrv {

// The card's map, or null when the service offers none (an older service, a file missing or not
// understood): the card's meters are then read by request.
const tarn::proto::MeterMap* MeterMapOf(int card);
// A new service makes maps of its own: every map is let go.
void ForgetMeterMaps();

}  // namespace tarndrv
