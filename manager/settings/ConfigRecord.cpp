/*
 * Passes each configuration request to ConfigRequest with its code, buffer and size, and returns
 * the result.
 */
#include "manager/settings/ConfigRecord.h"

#include "manager/driverlink/ConfigChannel.h"

bool ReadConfigBlock(ConfigBlock& block) { return ConfigRequest(CFG_GETCONFIG, &block, sizeof block); }

bool QueryReconfigurable(bool& accepted) {
  std::int32_t answer = 0;
  // On failure accepted keeps the caller's value, so the result must be checked first.
  if (!ConfigRequest(CFG_RECONFIGURABLE, &answer, sizeof answer)) return false;
  accepted = answer != 0;
  return true;
}

bool WriteConfigBlock(ConfigBlock& block) { return ConfigRequest(CFG_SETCONFIG, &block, sizeof block); }

OnTheFlyRecord MakeOnTheFlyRecord(std::int32_t kerning, std::int32_t preload) {
  // The braces keep fields not set below from holding indeterminate values.
  OnTheFlyRecord record{};
  record.Kerning = kerning;
  record.Preload = preload;
  return record;
}

bool SendOnTheFly(std::int32_t kerning, std::int32_t preload) {
  OnTheFlyRecord record = MakeOnTheFlyRecord(kerning, preload);
  return ConfigRequest(CFG_SETCONFIG_ONTHEFLY, &record, sizeof record);
}
