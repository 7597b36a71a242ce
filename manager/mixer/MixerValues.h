// The values of the mixer messages and the fader positions, meters and buttons they stand for.
#pragma once
#include <algorithm>

#include "manager/mixer/MixerMessages.h"

// Stereo values: low word = left (even) channel, high word = right (odd) channel.
constexpr DWORD MakeStereo(WORD left, WORD right) { return MAKELONG(left, right); }
constexpr WORD LeftWord(DWORD stereo) { return LOWORD(stereo); }
constexpr WORD RightWord(DWORD stereo) { return HIWORD(stereo); }

// Input gain: fader positions 31..164, one step per 256.
inline constexpr int kGainMin = 31;
inline constexpr int kGainMax = 164;
constexpr WORD GainWord(int position) { return static_cast<WORD>(std::clamp(position, kGainMin, kGainMax) * 256); }
constexpr int GainPosition(WORD word) { return std::clamp(word / 256, kGainMin, kGainMax); }
// The gain the card applies at an input fader position.
constexpr double GainDb(int position) { return InputGainDb(GainWord(position)); }

// Output level (the wave-output volume word): fader positions 4..127, one step per 512.
inline constexpr int kLevelMin = 4;
inline constexpr int kLevelMax = 127;
constexpr WORD LevelWord(int position) {
  return static_cast<WORD>(std::clamp(position, kLevelMin, kLevelMax) * 512);
}
constexpr int LevelPosition(WORD word) { return std::max(word / 512, kLevelMin); }
// The level the card applies at an output fader position; the fader stops short of silence.
constexpr double LevelDb(int position) { return *OutputLevelDb(LevelWord(position)); }

constexpr WORD MuteWord(bool muted) { return muted ? 0xFFFF : 0x0000; }
constexpr bool IsMuted(WORD word) { return word != 0; }

// Monitoring of an output pair as its buttons show it.
enum class MonitorMode { Always, OnRec, OnPunch };
struct MonitorChoice {
  int source = -1;  // input pair 0..3, -1 = no monitoring
  MonitorMode mode = MonitorMode::Always;
};

constexpr DWORD PackRoute(const MonitorRoute& route) {
  return DWORD(route.OnRec) | DWORD(route.OnPunch) << 8 | DWORD(route.Source) << 16;
}
constexpr MonitorRoute UnpackRoute(DWORD value) {
  return MonitorRoute{static_cast<BYTE>(value & 0xFF), static_cast<BYTE>(value >> 8 & 0xFF), HIWORD(value)};
}

// At most one flag is written: the one of the mode; no source is written as kNoMonitoring.
constexpr DWORD RouteValue(const MonitorChoice& choice) {
  const bool none = choice.source < 0 || choice.source > 0xFFFE;
  return PackRoute(MonitorRoute{static_cast<BYTE>(choice.mode == MonitorMode::OnRec),
                                static_cast<BYTE>(choice.mode == MonitorMode::OnPunch),
                                none ? kNoMonitoring : static_cast<WORD>(choice.source)});
}
// A reply with both flags set shows as punch-in.
constexpr MonitorChoice RouteChoice(DWORD value) {
  const MonitorRoute route = UnpackRoute(value);
  const MonitorMode mode = route.OnPunch != 0 ? MonitorMode::OnPunch
                           : route.OnRec != 0 ? MonitorMode::OnRec
                                              : MonitorMode::Always;
  return MonitorChoice{route.Source == kNoMonitoring ? -1 : route.Source, mode};
}

// The input-state notification: a wParam with kInputStateIgnored set changes nothing.
constexpr bool InputStateIgnored(WPARAM state) { return (state & kInputStateIgnored) != 0; }
constexpr bool InputRecording(WPARAM state) { return (state & kInputRecording) != 0; }
constexpr bool InputPunchIn(WPARAM state) { return (state & kInputPunchIn) != 0; }
