// The installable wave driver entries of the module: widMessage (input) and wodMessage (output).
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "driver/module/connection.h"
#include "driver/module/devices.h"
#include "driver/module/meter_reads.h"
#include "driver/module/open_handles.h"
#include "driver/module/played_buffers.h"
#include "platform/user/user.h"
#include "platform/winmm/wave.h"
#include "platform/wow32/wow32.h"

namespace proto = tarn::proto;

namespace {

constexpr UINT WOM_OPEN = 0x3BB;
constexpr UINT WOM_CLOSE = 0x3BC;
constexpr UINT WIM_OPEN = 0x3BE;
constexpr UINT WIM_CLOSE = 0x3BF;

// What an open handle keeps; its address is the handle's instance data.
struct Instance {
  // open_handles keeps this member's address, so an Instance must not move, and must be forgotten
  // before it is deleted.
  tarndrv::ServiceHandle service;
  bool input;
  std::uintptr_t hWave;
  HWND window;  // CALLBACK_WINDOW target, or 0
  WAVEFORMATEX format;
  // Null for input and control handles; Write, Reset and Close test it to tell the kinds apart.
  std::unique_ptr<tarndrv::PlayedBuffers> played;  // output streams opened for audio
};

// A status of the service or of the client as the wave API's result: the service's wave API codes
// as they are, any other failure (its own codes, a lost or silent service) as otherwise.
DWORD WaveResult(std::int32_t status, DWORD otherwise = MMSYSERR_ERROR) {
  if (status == proto::kOk) return MMSYSERR_NOERROR;
  return status > 0 && status < proto::kBadRequest ? static_cast<DWORD>(status) : otherwise;
}

// False both when no service is reached and when the request fails; callers then report no driver,
// or zero devices.
bool Hardware(proto::HardwareReply& hw) {
  auto* service = tarndrv::Service();
  return service && service->GetHardware(hw) == proto::kOk;
}

// A control open is marked by the four bytes "CTRL" right after the structure. cbSize is tested
// first, since without it those bytes may not belong to the caller's format.
bool IsControlFormat(const WAVEFORMATEX* f) {
  if (f->wFormatTag != WAVE_FORMAT_PCM || f->cbSize < 4) return false;
  return std::memcmp(reinterpret_cast<const BYTE*>(f) + sizeof(WAVEFORMATEX), "CTRL", 4) == 0;
}

// SendBuffer relies on these limits: 8-bit samples, for example, would give Sample16 a skip of -1,
// and zero channels would make its frame size 0.
bool IsPcmFormat(const WAVEFORMATEX* f) {
  return f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
         (f->wBitsPerSample == 16 || f->wBitsPerSample == 24 || f->wBitsPerSample == 32) &&
         f->nSamplesPerSec >= 8000 && f->nSamplesPerSec <= 96000;
}

// Serves the input and output structures alike, as the members set here have the same names in
// both.
template <typename Caps>
DWORD GetCaps(bool input, UINT id, Caps* caps, DWORD_PTR size) {
  proto::HardwareReply hw{};
  if (!Hardware(hw)) return MMSYSERR_NODRIVER;
  const auto devices = tarndrv::ListDevices(hw, input ? proto::kIn : proto::kOut);
  if (id >= devices.size()) return MMSYSERR_BADDEVICEID;
  Caps c{};
  c.wMid = devices[id].manufacturer;
  c.wPid = devices[id].product;
  c.vDriverVersion = 0x0402;
  // c starts zeroed and the last character is never written, so a name that is cut short still
  // ends in a null.
  std::strncpy(c.szPname, devices[id].name.c_str(), MAXPNAMELEN - 1);
  c.dwFormats = 0x00000FFF;
  c.wChannels = 2;
  // A caller that passes a smaller size gets just the leading part of the structure, and nothing
  // is written past its block.
  std::memcpy(caps, &c, std::min<std::size_t>(sizeof c, size));
  return MMSYSERR_NOERROR;
}

// Checks the format, finds the device, opens it on the service and only then builds the Instance
// that later calls receive as user. With cards 0 and 1 present, id 5 is entry 5 of the list: card
// 1, pair 1.
DWORD Open(bool input, UINT id, DWORD_PTR* user, const WAVEOPENDESC* desc, DWORD flags) {
  if (user == nullptr || desc == nullptr || desc->lpFormat == nullptr) return MMSYSERR_INVALPARAM;
  proto::OpenMode mode;
  // Must come before the PCM test: a control format carries the PCM tag too and could pass as
  // audio.
  if (IsControlFormat(desc->lpFormat)) {
    mode = proto::kControl;
  } else if (IsPcmFormat(desc->lpFormat)) {
    mode = proto::kAudio;
  } else {
    return WAVERR_BADFORMAT;
  }
  proto::HardwareReply hw{};
  if (!Hardware(hw)) return MMSYSERR_NODRIVER;
  const auto devices = tarndrv::ListDevices(hw, input ? proto::kIn : proto::kOut);
  if (id >= devices.size()) return MMSYSERR_BADDEVICEID;
  if (devices[id].card < 0) return MMSYSERR_NOTSUPPORTED;  // the foreign device opens nothing here
  auto* service = tarndrv::Service();
  if (service == nullptr) return MMSYSERR_NODRIVER;
  std::uint32_t handle = 0;
  const auto status = service->Open(input ? proto::kIn : proto::kOut, devices[id].card,
                                               devices[id].pair, mode, handle);
  if (status != proto::kOk) return WaveResult(status);
  // Other callback types are accepted, but such a stream gets no messages.
  const HWND window = (flags & CALLBACK_TYPEMASK) == CALLBACK_WINDOW ? static_cast<HWND>(desc->dwCallback) : 0;
  const auto direction = input ? proto::kIn : proto::kOut;
  auto* inst = new (std::nothrow)
      Instance{{direction, devices[id].card, devices[id].pair, mode}, input, desc->hWave, window, *desc->lpFormat, nullptr};
  if (inst == nullptr) {
    // No Instance will hold this number, so the service's handle would otherwise stay open.
    service->Close(handle);
    return MMSYSERR_NOMEM;
  }
  // Set before Keep: once the handle is kept, a reconnect may store a new number here, which this
  // assignment would overwrite.
  inst->service.id = handle;
  tarndrv::Keep(inst->service);
  if (!input && mode == proto::kAudio) inst->played = std::make_unique<tarndrv::PlayedBuffers>(window, desc->hWave);
  *user = reinterpret_cast<DWORD_PTR>(inst);
  if (window) PostMessageA(window, input ? WIM_OPEN : WOM_OPEN, inst->hWave, 0);
  return MMSYSERR_NOERROR;
}

// A service that does not answer gets the close later; one that is gone took the handle with it.
DWORD Close(Instance* inst) {
  // The program has to wait for its buffers or reset the stream first; this also means no queued
  // header is left behind when played is destroyed.
  if (inst->played && !inst->played->Empty()) return WAVERR_STILLPLAYING;
  auto* service = tarndrv::Service();
  // Read after Service, which may have reconnected and given the handle a new number.
  const std::uint32_t id = inst->service.id;
  const auto status = service ? service->Close(id) : tarndrv::kNoService;
  if (status == tarn::cardclient::kNoAnswer) tarndrv::CloseLater(id);
  // Only a refusal by a service that still knows the handle keeps the Instance alive. An unknown
  // number, a lost service or no answer ends it here as well.
  if (status != proto::kOk && status != proto::kMmInvalHandle && status != tarndrv::kNoService &&
      status != tarn::cardclient::kNoAnswer) {
    return WaveResult(status);
  }
  // Before the delete, because ReopenAll walks the kept handles and would otherwise reach freed
  // memory.
  tarndrv::Forget(inst->service);
  tarndrv::MeterStopped(id);
  if (inst->window) PostMessageA(inst->window, inst->input ? WIM_CLOSE : WOM_CLOSE, inst->hWave, 0);
  delete inst;
  return MMSYSERR_NOERROR;
}

// One sample of the stream as a 16-bit value: 24- and 32-bit samples keep their upper 16 bits.
std::int16_t Sample16(const BYTE* at, WORD bits) {
  // Samples are little-endian, so the upper two bytes are the last two. At 24 bits skip is 3 - 2 =
  // 1: bytes 56 34 12 (hex) give 0x1234. At 16 bits skip is 0, at 32 bits it is 2.
  const int skip = bits / 8 - 2;
  return static_cast<std::int16_t>(at[skip] | (at[skip + 1] << 8));
}

// Sends the header's whole frames to the card in blocks; due receives when the last has played.
DWORD SendBuffer(tarn::cardclient::CardClient& service, const Instance& inst, const WAVEHDR& header,
                 std::chrono::steady_clock::time_point& due) {
  const WAVEFORMATEX& f = inst.format;
  const std::size_t frameBytes = static_cast<std::size_t>(f.nChannels) * (f.wBitsPerSample / 8);
  // A trailing part of a frame is dropped: for 24-bit stereo a frame is 2 * 3 = 6 bytes, so 1000
  // bytes make 166 frames and the last 4 bytes are not sent.
  const std::size_t frames = header.dwBufferLength / frameBytes;
  // The card queues a few seconds of a stream; a longer buffer could never be queued whole.
  if (frames * 1000 > std::size_t{proto::kMaxQueuedMs} * f.nSamplesPerSec) return MMSYSERR_NOMEM;
  auto request = std::make_unique<proto::PlayRequest>();
  request->handle = inst.service.id;
  request->rate = f.nSamplesPerSec;
  std::uint32_t doneInMs = 0;
  // One request is refilled for each block, and Play overwrites doneInMs, so the last block's time
  // counts. With no whole frame the loop is skipped, doneInMs stays 0 and the buffer is due at
  // once.
  for (std::size_t first = 0; first < frames; first += proto::kMaxPlayFrames) {
    request->frames = static_cast<std::uint32_t>(std::min<std::size_t>(proto::kMaxPlayFrames, frames - first));
    for (std::uint32_t i = 0; i < request->frames; ++i) {
      const auto* frame = reinterpret_cast<const BYTE*>(header.lpData) + (first + i) * frameBytes;
      request->samples[2 * i] = Sample16(frame, f.wBitsPerSample);
      // The card takes two channels. For mono the offset is 0 and the sample goes to both; for
      // 24-bit stereo it is 1 * 3, the second sample of the frame.
      request->samples[2 * i + 1] = Sample16(frame + (f.nChannels - 1) * (f.wBitsPerSample / 8), f.wBitsPerSample);
    }
    const auto status = service.Play(*request, doneInMs);
    if (status != proto::kOk) return WaveResult(status);
  }
  due = std::chrono::steady_clock::now() + std::chrono::milliseconds(doneInMs);
  return MMSYSERR_NOERROR;
}

DWORD Write(Instance* inst, WAVEHDR* header, DWORD_PTR size) {
  if (!inst->played) return MMSYSERR_NOTSUPPORTED;  // a control handle carries no audio
  if (header == nullptr || size < sizeof(WAVEHDR) || header->lpData == nullptr) return MMSYSERR_INVALPARAM;
  auto* service = tarndrv::Service();
  if (service == nullptr) return MMSYSERR_NODRIVER;
  auto due = std::chrono::steady_clock::now();
  const DWORD result = SendBuffer(*service, *inst, *header, due);
  // Only a buffer sent in full is queued. After a failure the header's flags are untouched and no
  // MM_WOM_DONE follows; the result alone tells the program.
  if (result == MMSYSERR_NOERROR) inst->played->Add(header, due);
  return result;
}

// The card stops playing what the stream queued, and every queued buffer is done.
DWORD Reset(Instance* inst) {
  if (!inst->played) return MMSYSERR_NOERROR;  // a control handle has nothing queued
  auto* service = tarndrv::Service();
  const auto status = service ? service->ResetPlay(inst->service.id) : tarndrv::kNoService;
  // Done whatever the status, so that a lost service cannot leave headers queued and Close
  // answering WAVERR_STILLPLAYING.
  inst->played->Reset();
  return WaveResult(status, MMSYSERR_NODRIVER);
}

// Bytes the driver writes into the caller's block for a message; 0 when it takes no block.
DWORD ReplyBlockSize(UINT msg) {
  // PassMessage resolves the caller's address for this many bytes and copies back no more. A reply
  // to a message not listed, such as the one to a meter start, stays inside the module.
  switch (msg) {
    case DM_OUT_METER_READ:
    case DM_IN_METER_READ: return 8;
    case WODM_GETVOLUME:
    case DM_OUT_GET_MUTE:
    case DM_OUT_GET_ROUTE:
    case DM_OUT_GET_DEVNODE:
    case DM_IN_GET_GAIN:
    case DM_IN_GET_MUTE: return 4;
    default: return 0;
  }
}

bool IsNotifyAdd(UINT msg) { return msg == DM_OUT_NOTIFY_ADD || msg == DM_IN_NOTIFY_ADD; }
bool IsMeterRead(UINT msg) { return msg == DM_OUT_METER_READ || msg == DM_IN_METER_READ; }
bool IsMeterStart(UINT msg) { return msg == DM_OUT_METER_START || msg == DM_IN_METER_START; }
bool IsMeterStop(UINT msg) { return msg == DM_OUT_METER_STOP || msg == DM_IN_METER_STOP; }

// Sends a message on and keeps the module's own records in step with it. Meter reads go through
// ReadMeter instead, which may answer them without a request.
std::int32_t Forward(tarn::cardclient::CardClient& service, Instance* inst, UINT msg, DWORD address,
                     void* block, std::uint8_t (&reply)[8], std::uint32_t& got) {
  const std::uint32_t id = inst->service.id;
  if (IsMeterRead(msg)) {
    std::uint32_t peaks[2] = {};
    const auto status = tarndrv::ReadMeter(service, id, msg, peaks);
    // Set even when the read failed; PassMessage copies the reply only on kOk.
    got = sizeof peaks;
    std::memcpy(reply, peaks, sizeof peaks);
    return status;
  }
  const void* record = IsNotifyAdd(msg) ? block : nullptr;
  const auto status = service.Message(id, msg, address, record, reply, &got);
  // Local metering ends whatever the service answered, while a start counts only once it was
  // taken, because its reply tells where the handle's readings begin.
  if (IsMeterStop(msg)) tarndrv::MeterStopped(id);
  if (IsMeterStart(msg) && status == proto::kOk) tarndrv::MeterStarted(id, inst->service, reply, got);
  // A stop or a removal the service did not take is not to be repeated on a new service either.
  if (status == proto::kOk || !(IsMeterStart(msg) || IsNotifyAdd(msg))) tarndrv::NoteMessage(inst->service, msg, address, record);
  return status;
}

DWORD PassMessage(Instance* inst, UINT msg, DWORD_PTR param1) {
  const DWORD replySize = ReplyBlockSize(msg);
  // For messages with a block this is a 16:16 address to resolve; for others it goes on as a plain
  // value. A notification's removal uses it only as the key under which the record was added.
  const auto address = static_cast<DWORD>(param1);
  void* block = nullptr;
  if (replySize > 0 || IsNotifyAdd(msg)) {
    // Resolved before the service is asked, so a bad address fails without having changed anything
    // there.
    block = WOWGetVDMPointer(address, replySize > 0 ? replySize : proto::kNotifyRecordSize, 1);
    if (block == nullptr) return MMSYSERR_INVALPARAM;
  }
  auto* service = tarndrv::Service();
  if (service == nullptr) return MMSYSERR_NODRIVER;
  std::uint8_t reply[8] = {};
  std::uint32_t got = 0;
  const auto status = Forward(*service, inst, msg, address, block, reply, got);
  if (status != proto::kOk) return WaveResult(status);
  // A reply shorter than the block leaves the rest of the caller's bytes as they were.
  if (replySize > 0) std::memcpy(block, reply, std::min<std::uint32_t>(got, replySize));
  return MMSYSERR_NOERROR;
}

// Dispatches both directions. The device count, capabilities and open come first because no
// Instance exists for them: on open, user points to where the Instance's address is to be stored,
// and in later messages it is that address.
DWORD Entry(bool input, UINT id, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR p2) {
  const UINT numDevs = input ? WIDM_GETNUMDEVS : WODM_GETNUMDEVS;
  if (msg == numDevs) {
    proto::HardwareReply hw{};
    return Hardware(hw) ? static_cast<DWORD>(tarndrv::ListDevices(hw, input ? proto::kIn : proto::kOut).size()) : 0;
  }
  if (msg == (input ? WIDM_GETDEVCAPS : WODM_GETDEVCAPS)) {
    if (p1 == 0) return MMSYSERR_INVALPARAM;
    return input ? GetCaps(true, id, reinterpret_cast<WAVEINCAPSA*>(p1), p2)
                 : GetCaps(false, id, reinterpret_cast<WAVEOUTCAPSA*>(p1), p2);
  }
  if (msg == (input ? WIDM_OPEN : WODM_OPEN)) {
    return Open(input, id, reinterpret_cast<DWORD_PTR*>(user), reinterpret_cast<const WAVEOPENDESC*>(p1),
                static_cast<DWORD>(p2));
  }
  auto* inst = reinterpret_cast<Instance*>(user);
  if (inst == nullptr) return MMSYSERR_INVALHANDLE;
  if (msg == (input ? WIDM_CLOSE : WODM_CLOSE)) return Close(inst);
  // This result leaves the preparing of headers to the wave API, which then does it itself.
  if (!input && (msg == WODM_PREPARE || msg == WODM_UNPREPARE)) return MMSYSERR_NOTSUPPORTED;
  if (!input && msg == WODM_WRITE) return Write(inst, reinterpret_cast<WAVEHDR*>(p1), p2);
  if (!input && msg == WODM_RESET) return Reset(inst);
  // What is not handled above goes to the service, whose status becomes the result; p2 is not
  // passed on.
  return PassMessage(inst, msg, p1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD widMessage(UINT id, UINT msg, DWORD_PTR user,
                                                                    DWORD_PTR p1, DWORD_PTR p2) {
  return Entry(true, id, msg, user, p1, p2);
}

extern "C" __attribute__((visibility("default"))) DWORD wodMessage(UINT id, UINT msg, DWORD_PTR user,
                                                                    DWORD_PTR p1, DWORD_PTR p2) {
  return Entry(false, id, msg, user, p1, p2);
}
