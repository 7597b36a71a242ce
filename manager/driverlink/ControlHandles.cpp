/*
 * Opens and closes wave devices as control handles, marked by a tag behind an ordinary PCM format.
 * OpenControlRange turns card and channel numbers into a pair index, DeviceIdAt looks that index
 * up in deviceMap, and OpenControl opens the device for the chosen direction. A table entry of 0
 * means not open, which is what CloseControls goes by.
 */
#include "manager/driverlink/ControlHandles.h"

#include <algorithm>
#include <cstring>

#include "forms/sysutils.h"
#include "manager/driverlink/DeviceMap.h"

ControlOpenFormat MakeControlOpenFormat() {
  ControlOpenFormat f{};
  f.format.wFormatTag = WAVE_FORMAT_PCM;
  f.format.nChannels = 2;
  f.format.nSamplesPerSec = 44100;
  f.format.nBlockAlign = 4;
  // 4 bytes per frame (2 channels of 16 bits) * 44100 = 176400.
  f.format.nAvgBytesPerSec = f.format.nBlockAlign * f.format.nSamplesPerSec;
  f.format.wBitsPerSample = 16;
  f.format.cbSize = sizeof f.tag;
  std::memcpy(f.tag, "CTRL", sizeof f.tag);
  f.terminator = 0;
  return f;
}

namespace {

std::int32_t DeviceIdAt(ControlDirection direction, int index) {
  if (index < 0 || index >= kMaxPairs) return -1;
  return direction == ControlDirection::In ? deviceMap.inDeviceIds[index] : deviceMap.outDeviceIds[index];
}

void OpenControl(ControlDirection direction, HWND window, int index, ControlHandle& handle) {
  const std::int32_t id = DeviceIdAt(direction, index);
  if (id < 0) Abort();  // no such device: the wave API is not asked
  const ControlOpenFormat format = MakeControlOpenFormat();
  const DWORD flags = window != 0 ? CALLBACK_WINDOW : CALLBACK_NULL;
  const auto device = static_cast<UINT>(id);
  // Opened into a local first, so a failed open leaves the caller's handle as it was.
  ControlHandle opened = 0;
  const MMRESULT result = direction == ControlDirection::In
                              ? waveInOpen(&opened, device, &format.format, window, 0, flags)
                              : waveOutOpen(&opened, device, &format.format, window, 0, flags);
  if (result != MMSYSERR_NOERROR) Abort();
  handle = opened;
}

}  // namespace

void OpenInControl(HWND window, int index, ControlHandle& handle) {
  OpenControl(ControlDirection::In, window, index, handle);
}

void OpenOutControl(HWND window, int index, ControlHandle& handle) {
  OpenControl(ControlDirection::Out, window, index, handle);
}

// When an open fails part way, the entries filled so far stay open for the caller to close.
void OpenControlRange(HWND window, ControlDirection direction, int firstChannel, int lastChannel, int firstCard,
                      int lastCard, std::span<ControlHandle> table) {
  std::size_t entry = 0;
  for (int card = firstCard; card <= lastCard; ++card) {
    for (int channel = firstChannel; channel <= lastChannel; ++channel) {
      if (entry >= table.size()) throw Exception("OpenControlRange: the handle table is too small");
      // Two channels share a pair but get a handle each: channels 2 and 3 of card 1 both open
      // index kPairsPerCard + 1.
      OpenControl(direction, window, card * kPairsPerCard + channel / 2, table[entry++]);
    }
  }
}

void CloseControls(ControlDirection direction, int count, std::span<ControlHandle> table) {
  // A negative count closes nothing, and one beyond the table stops at its end.
  const auto entries = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), table.size());
  for (std::size_t i = 0; i < entries; ++i) {
    if (table[i] == 0) continue;
    const MMRESULT result = direction == ControlDirection::In ? waveInClose(table[i]) : waveOutClose(table[i]);
    // A handle that failed to close stays in the table, so a second call tries it again.
    if (result == MMSYSERR_NOERROR) table[i] = 0;
  }
}
