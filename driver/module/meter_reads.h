// The meter reads of this process's handles. A mixer reads every pair of every card on each poll;
// the first read of a poll fetches the readings of all metering handles in one request, and the
// reads that follow take theirs from it, so a poll costs one round trip to the card service.
#pragma once
#include <cstdint>

#include "driver/client/cardclient.h"

namespace tarndrv {

void MeterStarted(std::uint32_t handle);
// After the stop message, and when the handle closes.
void MeterStopped(std::uint32_t handle);

// Answers the read message `message` on handle: its status, and in peaks the two peaks since the
// handle's last read.
std::int32_t ReadMeter(tarn::cardclient::CardClient& service, std::uint32_t handle, std::uint32_t message,
                       std::uint32_t peaks[2]);

}  // namespace tarndrv
