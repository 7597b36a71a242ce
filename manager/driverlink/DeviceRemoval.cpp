#include "manager/driverlink/DeviceRemoval.h"

#include <optional>

#include "manager/driverlink/DeviceMap.h"
#include "manager/settings/ConfigRecord.h"

namespace {

// The device-node value of a query-remove broadcast for a device node, if it is one.
std::optional<DWORD> QueriedDevnode(WPARAM wParam, LPARAM lParam) {
  if (wParam != DBT_DEVICEQUERYREMOVE || lParam == 0) return std::nullopt;
  const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
  if (header->dbch_devicetype != DBT_DEVTYP_DEVNODE || header->dbch_size < sizeof(DEV_BROADCAST_DEVNODE)) {
    return std::nullopt;
  }
  return reinterpret_cast<const DEV_BROADCAST_DEVNODE*>(lParam)->dbcd_devnode;
}

bool IsCardDevnode(DWORD devnode) {
  for (int card = 0; card < deviceMap.numCards; ++card) {
    const std::int32_t known = deviceMap.cardDevnodes[card];
    if (known != -1 && static_cast<DWORD>(known) == devnode) return true;  // -1: never read
  }
  return false;
}

// The driver learns of the removal through record 0, whichever card leaves.
void AnnounceRemoval() {
  ConfigBlock block;
  if (!ReadConfigBlock(block)) return;
  block.Records[0].QueryRemove = FlagValue(true);
  WriteConfigBlock(block);
}

}  // namespace

DeviceRemovalAnswer HandleDeviceRemoval(WPARAM wParam, LPARAM lParam) {
  DeviceRemovalAnswer answer;
  const auto devnode = QueriedDevnode(wParam, lParam);
  if (!devnode || !IsCardDevnode(*devnode)) return answer;
  AnnounceRemoval();
  answer.cardLeaving = true;
  return answer;
}
