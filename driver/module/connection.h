// The driver module's one connection to the card service, shared by every entry of the module.
#pragma once
#include "driver/client/cardclient.h"

namespace tarndrv {

// The connected client, connecting (and starting the service) when there is none or the last one
// was lost; null when the service cannot be reached.
tarn::cardclient::CardClient* Service();

// Status of a call that found no service to send it to.
inline constexpr std::int32_t kNoService = tarn::cardclient::kConnectionLost;

}  // namespace tarndrv
