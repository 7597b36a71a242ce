// The driver configuration (the records of platform/drivers/tarndrv.h): one record per card slot,
// read with "getconfig" and written with "setconfig" as one block.
#pragma once
#include <cstdint>

#include "platform/drivers/tarndrv.h"
#include "platform/wintypes.h"

// Flags are 32-bit: written as all ones or 0, read as on when non-zero.
inline constexpr std::int32_t FlagValue(bool on) { return on ? -1 : 0; }
inline constexpr bool FlagOn(std::int32_t flag) { return flag != 0; }

// The requests of the configuration record, each true when the driver's configuration entry ran;
// on false the block holds what it held before.
bool ReadConfigBlock(ConfigBlock& block);
// Asks whether a new configuration is accepted now; accepted receives the driver's answer.
bool QueryReconfigurable(bool& accepted);
// Sends all four records; the block receives the driver's version of them.
bool WriteConfigBlock(ConfigBlock& block);
// The record for "setconfig_onthefly", built anew for each request.
OnTheFlyRecord MakeOnTheFlyRecord(std::int32_t kerning, std::int32_t preload);
bool SendOnTheFly(std::int32_t kerning, std::int32_t preload);
