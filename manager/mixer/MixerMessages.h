// The mixer windows' driver messages: codes, the blocks the driver answers into and the
// notification records it keeps. Wire format: little-endian, sizes and offsets fixed.
#pragma once
#include <cstddef>

#include "manager/driverlink/DriverMessages.h"
#include "platform/user/messages.h"

// Output messages (waveOutMessage on an output ControlHandle of the pair).
inline constexpr UINT WODM_GETVOLUME = 0x0010;
inline constexpr UINT WODM_SETVOLUME = 0x0011;
inline constexpr UINT DM_OUT_GET_MUTE = 0x4001;
inline constexpr UINT DM_OUT_SET_MUTE = 0x4002;
inline constexpr UINT DM_OUT_NOTIFY_ADD = 0x400F;
inline constexpr UINT DM_OUT_NOTIFY_REMOVE = 0x4010;
// Input messages (waveInMessage on an input ControlHandle of the pair).
inline constexpr UINT DM_IN_GET_GAIN = 0x4032;
inline constexpr UINT DM_IN_SET_GAIN = 0x4033;
inline constexpr UINT DM_IN_GET_MUTE = 0x4042;
inline constexpr UINT DM_IN_SET_MUTE = 0x4043;
inline constexpr UINT DM_IN_NOTIFY_ADD = 0x4044;
inline constexpr UINT DM_IN_NOTIFY_REMOVE = 0x4045;

// The input messages are the codes from DM_IN_GET_GAIN on; all others go to output handles.
constexpr ControlDirection DirectionOf(UINT message) {
  return message >= DM_IN_GET_GAIN ? ControlDirection::In : ControlDirection::Out;
}

// Kinds of NotifyRecord (EventMask).
inline constexpr WORD NOTIFY_INPUT_STATE = 0x00DC;
inline constexpr WORD NOTIFY_OUT_LEVEL = 0x0100;
inline constexpr WORD NOTIFY_OUT_MUTE = 0x0200;
inline constexpr WORD NOTIFY_ROUTE = 0x0400;

// One stereo value (left word, right word) or one MonitorRoute.
struct ReplyBuffer {
  WORD Left;
  WORD Right;
};
static_assert(sizeof(ReplyBuffer) == 4);
static_assert(offsetof(ReplyBuffer, Right) == 2);

struct MeterBuffer {
  DWORD Left;
  DWORD Right;
};
static_assert(sizeof(MeterBuffer) == 8);
static_assert(offsetof(MeterBuffer, Right) == 4);

#pragma pack(push, 1)
struct NotifyRecord {
  WORD EventMask;
  WORD Window16;
  WORD MessageId;
  DWORD PostParam;  // (card << 16) | pair for the output kinds; the route panel token for input state
  BYTE reserved[4];
};
#pragma pack(pop)
static_assert(sizeof(NotifyRecord) == 14);
static_assert(offsetof(NotifyRecord, Window16) == 2);
static_assert(offsetof(NotifyRecord, MessageId) == 4);
static_assert(offsetof(NotifyRecord, PostParam) == 6);
static_assert(offsetof(NotifyRecord, reserved) == 10);

// One record per pair of every card, index card * 4 + pair.
struct NotifyBlock {
  NotifyRecord Records[kMaxPairs];
};
static_assert(sizeof(NotifyBlock) == 224);

// Which input pair of the same card is heard on an output pair, and when.
struct MonitorRoute {
  BYTE OnRec;    // 1 = only while the input records
  BYTE OnPunch;  // 1 = only at punch-in
  WORD Source;   // input pair 0..3; kNoMonitoring = none
};
static_assert(sizeof(MonitorRoute) == 4);
static_assert(offsetof(MonitorRoute, OnPunch) == 1);
static_assert(offsetof(MonitorRoute, Source) == 2);

inline constexpr WORD kNoMonitoring = 0xFFFF;

// Bits of the wParam of WM_INPUT_STATE.
inline constexpr WPARAM kInputRecording = 0x0004;
inline constexpr WPARAM kInputPunchIn = 0x0040;
inline constexpr WPARAM kInputStateIgnored = 0x0100;
