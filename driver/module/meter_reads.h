// The meter reads of this process's handles. Where the card service shares a card's meters in
// memory (driver/protocol/meter_map.h), a read takes the handle's peaks from there, without a
// round trip; the service is asked only while the map is not being kept up (the reply's status
// counts then, its peaks are in the map too) or while a read must reach it (a fault waits, the
// card is gone). Elsewhere the first read of a poll fetches the readings of all metering handles
// in one request, and the reads that follow take theirs from it, so a poll costs one round trip.
#pragma once
#include <cstdint>

#include "driver/client/cardclient.h"
#include "driver/module/open_handles.h"

namespace tarndrv {

// After a start the service took; reply: what it answered (the slots its card's meter map held
// then, from a service that keeps one).
void MeterStarted(std::uint32_t handle, const ServiceHandle& pair, const std::uint8_t* reply, std::uint32_t got);
// After the stop message, and when the handle closes.
void MeterStopped(std::uint32_t handle);
// A new service: its maps are new, and every handle starts again.
void ForgetAllMeters();

// Answers the read message `message` on handle: its status, and in peaks the two peaks since the
// handle's last read.
std::int32_t ReadMeter(tarn::cardclient::CardClient& service, std::uint32_t handle, std::uint32_t message,
                       std::uint32_t peaks[2]);

}  // namespace tarndrv
