// ControlHandles: wave handles opened on the card's pair devices with the control format, which
// carry the driver's private messages and no audio.
#pragma once
#include <span>

#include "platform/drivers/tarndrv.h"
#include "platform/winmm/wave.h"
#include "platform/wintypes.h"

// An input or output wave handle opened with the control format; 0 when not open.
using ControlHandle = std::uintptr_t;

enum class ControlDirection { In, Out };

inline constexpr int kChannelsPerCard = 8;
inline constexpr int kMaxPairs = kMaxCards * kPairsPerCard;

// The open format that tells the driver no audio will flow: PCM stereo 16 bit 44.1 kHz, with the
// four extra bytes "CTRL" and a terminating zero beyond them.
#pragma pack(push, 1)
struct ControlOpenFormat {
  WAVEFORMATEX format;
  char tag[4];
  char terminator;
};
#pragma pack(pop)
static_assert(sizeof(ControlOpenFormat) == 23);

ControlOpenFormat MakeControlOpenFormat();

// Open one ControlHandle on the input or output device of map index card * 4 + pair, with window
// callbacks to window (0 = none). Any failure raises the silent abort (EAbort).
void OpenInControl(HWND window, int index, ControlHandle& handle);
void OpenOutControl(HWND window, int index, ControlHandle& handle);

// Opens one handle per (card, channel), cards outside, channels inside, into consecutive entries
// of table from entry 0; channels are card-relative (0..7), so each pair device is opened for both
// of its channels. The first failure raises the silent abort; handles opened before it stay open.
void OpenControlRange(HWND window, ControlDirection direction, int firstChannel, int lastChannel,
                      int firstCard, int lastCard, std::span<ControlHandle> table);

// Closes the first count entries that are open; an entry becomes 0 only when its close succeeded.
void CloseControls(ControlDirection direction, int count, std::span<ControlHandle> table);
