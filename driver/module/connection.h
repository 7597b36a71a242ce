// The driver module's one connection to the card service, shared by every entry of the module.
#pragma once
#include <chrono>
#include <string>

#include "driver/client/cardclient.h"

namespace tarndrv {

// How long a request of a program waits for the card service. The service answers in well under
// a millisecond; a program's window thread must not hang on a service that stopped.
inline constexpr std::chrono::milliseconds kReplyTime{1000};
// A meter read waits less: a mixer polls ten times a second and a missed reading costs nothing.
inline constexpr std::chrono::milliseconds kMeterReplyTime{150};

// The connected client, connecting (and starting the service) when there is none or the last one
// was lost, and then opening every open handle again on it; null when the service cannot be
// reached, with the reason in *error when given.
tarn::cardclient::CardClient* Service(std::string* error = nullptr);

// A handle whose close the service did not answer: closed once the service answers again.
void CloseLater(std::uint32_t id);

// Status of a call that found no service to send it to.
inline constexpr std::int32_t kNoService = tarn::cardclient::kConnectionLost;

}  // namespace tarndrv
