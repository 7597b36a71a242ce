// The answer to the system's query before a device is removed (WM_DEVICECHANGE).
#pragma once
#include "platform/user/messages.h"

struct DeviceRemovalAnswer {
  LRESULT result = 1;             // the removal is always granted
  bool cardLeaving = false;       // one of the cards is the device: the control window must go
};

// For a query-remove of a device node that is one of the map's cards, announces the removal to
// the driver (QueryRemove of record 0 set, over "getconfig"/"setconfig"). Any other device-change
// message changes nothing. The caller closes and destroys the control window and ends the
// manager when cardLeaving is set.
DeviceRemovalAnswer HandleDeviceRemoval(WPARAM wParam, LPARAM lParam);
