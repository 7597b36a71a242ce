// The wave API: devices of the installed wave drivers, their capabilities, handles and messages.
//
// The wave drivers are the modules named by the entries of
// HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\MediaResources\Wave (value "Driver") whose
// file exists in the system directory. They are loaded on first use and held in use from then on.
// Device ids run across the drivers in the order of the entries.
#pragma once
#include <string>

#include "platform/winmm/timer.h"
#include "platform/wintypes.h"

using HWAVEIN = std::uintptr_t;
using HWAVEOUT = std::uintptr_t;

#pragma pack(push, 1)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

inline constexpr WORD WAVE_FORMAT_PCM = 1;
inline constexpr int MAXPNAMELEN = 32;

struct WAVEINCAPSA {
  WORD wMid;
  WORD wPid;
  DWORD vDriverVersion;
  char szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
};
static_assert(sizeof(WAVEINCAPSA) == 48);

struct WAVEOUTCAPSA {
  WORD wMid;
  WORD wPid;
  DWORD vDriverVersion;
  char szPname[MAXPNAMELEN];
  DWORD dwFormats;
  WORD wChannels;
  WORD wReserved1;
  DWORD dwSupport;
};
static_assert(sizeof(WAVEOUTCAPSA) == 52);

// Result codes.
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

// A buffer of a stream. The driver sets WHDR_DONE (from another thread) when it has played it.
struct WAVEHDR {
  char* lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};
inline constexpr DWORD WHDR_DONE = 0x00000001;
inline constexpr DWORD WHDR_PREPARED = 0x00000002;
inline constexpr DWORD WHDR_INQUEUE = 0x00000010;
// Posted to a CALLBACK_WINDOW target: wParam the handle, lParam the WAVEHDR*.
inline constexpr UINT MM_WOM_DONE = 0x3BD;

// Open flags.
inline constexpr DWORD CALLBACK_NULL = 0x00000000;
inline constexpr DWORD CALLBACK_WINDOW = 0x00010000;
inline constexpr DWORD CALLBACK_TYPEMASK = 0x00070000;

UINT waveInGetNumDevs();
UINT waveOutGetNumDevs();
MMRESULT waveInGetDevCapsA(UINT deviceId, WAVEINCAPSA* caps, UINT size);
MMRESULT waveOutGetDevCapsA(UINT deviceId, WAVEOUTCAPSA* caps, UINT size);
MMRESULT waveInOpen(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveOutOpen(HWAVEOUT* handle, UINT deviceId, const WAVEFORMATEX* format,
                     DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT waveInClose(HWAVEIN handle);
MMRESULT waveOutClose(HWAVEOUT handle);
MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, UINT size);
// Stops the stream and marks every queued buffer done.
MMRESULT waveOutReset(HWAVEOUT handle);
// Passes any other message to the device's driver with the handle's instance data.
MMRESULT waveInMessage(HWAVEIN handle, UINT msg, DWORD_PTR param1, DWORD_PTR param2);
MMRESULT waveOutMessage(HWAVEOUT handle, UINT msg, DWORD_PTR param1, DWORD_PTR param2);

// The installable wave driver interface: entries "widMessage" and "wodMessage" of a driver module.
using WaveDriverProc = DWORD (*)(UINT deviceId, UINT msg, DWORD_PTR user, DWORD_PTR param1,
                                 DWORD_PTR param2);

inline constexpr UINT WODM_GETNUMDEVS = 3;
inline constexpr UINT WODM_GETDEVCAPS = 4;  // param1: WAVEOUTCAPSA*, param2: its size
inline constexpr UINT WODM_OPEN = 5;        // user: DWORD_PTR* for the instance data,
                                            // param1: WAVEOPENDESC*, param2: open flags
inline constexpr UINT WODM_CLOSE = 6;
inline constexpr UINT WODM_PREPARE = 7;    // param1: WAVEHDR*, param2: its size
inline constexpr UINT WODM_UNPREPARE = 8;  // a driver answering MMSYSERR_NOTSUPPORTED to these two
                                           // leaves the flags to the wave API, as Win32 does
inline constexpr UINT WODM_WRITE = 9;      // param1: WAVEHDR*, param2: its size
inline constexpr UINT WODM_RESET = 12;
inline constexpr UINT WIDM_GETNUMDEVS = 50;
inline constexpr UINT WIDM_GETDEVCAPS = 51;
inline constexpr UINT WIDM_OPEN = 52;
inline constexpr UINT WIDM_CLOSE = 53;

struct WAVEOPENDESC {
  std::uintptr_t hWave;
  const WAVEFORMATEX* lpFormat;
  DWORD_PTR dwCallback;
  DWORD_PTR dwInstance;
  UINT uMappedDeviceID;
  DWORD_PTR dnDevNode;
};

namespace winmm {

// Adds a driver that lives in this process ahead of the installed ones (tests, in-process fakes).
void AddInProcessDriver(const std::string& name, WaveDriverProc widMessage, WaveDriverProc wodMessage);
// Forgets every driver and handle (the modules stay mapped), so the next call loads them again.
void ResetDrivers();

}  // namespace winmm
