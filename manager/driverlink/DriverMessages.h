// The driver-private messages of the device map and the metering and routing wrappers that the
// mixer windows call on ControlHandles. Each sends with dwParam2 = 0 and returns true when the
// wave API returned 0.
#pragma once
#include "manager/driverlink/ControlHandles.h"

inline constexpr UINT DM_OUT_METER_START = 0x4007;
inline constexpr UINT DM_OUT_METER_STOP = 0x4008;
inline constexpr UINT DM_OUT_METER_READ = 0x4009;
inline constexpr UINT DM_OUT_GET_ROUTE = 0x400A;
inline constexpr UINT DM_OUT_SET_ROUTE = 0x400B;
inline constexpr UINT DM_OUT_GET_DEVNODE = 0x4011;
inline constexpr UINT DM_IN_METER_START = 0x4038;
inline constexpr UINT DM_IN_METER_STOP = 0x4039;
inline constexpr UINT DM_IN_METER_READ = 0x403A;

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
