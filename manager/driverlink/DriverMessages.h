// The driver-private messages of the device map and the metering and routing wrappers that the
// mixer windows call on ControlHandles. Each sends with dwParam2 = 0 and returns true when the
// wave API returned 0.
#pragma once
#include "manager/driverlink/ControlHandles.h"
#include "platform/drivers/tarndrv.h"

// Any message on a handle of the given direction.
bool SendControlMessage(ControlDirection direction, ControlHandle handle, UINT message, DWORD param1);

bool OutMeterStart(ControlHandle handle);
bool OutMeterStop(ControlHandle handle);
bool OutMeterRead(ControlHandle handle, DWORD meterBufferAddress);
bool OutGetRoute(ControlHandle handle, DWORD replyBufferAddress);
bool OutSetRoute(ControlHandle handle, const DWORD& route);
bool OutGetDevnode(ControlHandle handle, DWORD blockAddress);
bool InMeterStart(ControlHandle handle);
bool InMeterStop(ControlHandle handle);
bool InMeterRead(ControlHandle handle, DWORD meterBufferAddress);
