// Multimedia timers: callbacks on a timer thread of their own, periods without drift.
#pragma once
#include <chrono>

#include "platform/wintypes.h"

using MMRESULT = UINT;
using LPTIMECALLBACK = void (*)(UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR dw1,
                                DWORD_PTR dw2);

inline constexpr UINT TIME_ONESHOT = 0x0000;
inline constexpr UINT TIME_PERIODIC = 0x0001;
inline constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;

// Starts a timer; returns its id (non-zero) or 0 when delay is 0 or no callback is given.
// Periodic timers keep their schedule: a late tick does not shift the ones after it. A resolution
// above 1 ms lets the first tick come up to that much late, on a grid that all timers of that
// resolution share, so that they tick together.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user,
                      UINT flags);
// Stops the timer. When it returns, no callback of it runs any more (unless called from that
// timer's own callback, which then simply is its last).
MMRESULT timeKillEvent(UINT timerId);
// Milliseconds of the timers' clock since an arbitrary start, as timeGetTime.
DWORD timeGetTime();

inline constexpr MMRESULT TIMERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

namespace winmm {

// For tests: the timers run on a clock the test moves. From UseTestClock on, time stands still at
// `start` (timeGetTime's value; a multiple of every resolution, so grids start there) but for
// AdvanceTestClock, which moves it on to each moment a timer is due, in turn, and returns when the
// callbacks due by `by` have run; it throws when they do not finish within seconds.
void UseTestClock(std::chrono::milliseconds start = std::chrono::milliseconds(0));
void AdvanceTestClock(std::chrono::milliseconds by);
// Back to the real clock; timers still set are then due at once.
void UseRealClock();

}  // namespace winmm
