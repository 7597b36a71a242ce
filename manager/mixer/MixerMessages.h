// What the mixer windows add to the driver's messages (platform/drivers/tarndrv.h): the direction
// of a message and the block of notification records they register.
#pragma once
#include <cstddef>

#include "manager/driverlink/DriverMessages.h"
#include "platform/user/messages.h"

// The input messages go to input handles, all others to output handles.
constexpr ControlDirection DirectionOf(UINT message) {
  return IsInputMessage(message) ? ControlDirection::In : ControlDirection::Out;
}

// One record per pair of every card, index card * 4 + pair.
struct NotifyBlock {
  NotifyRecord Records[kMaxPairs];
};
static_assert(sizeof(NotifyBlock) == 224);

// A bit of the wParam of WM_INPUT_STATE beside the driver's kInput* bits.
inline constexpr WPARAM kInputStateIgnored = 0x0100;
