// The requests and replies of the card service, shared by the service and its clients.
//
// A connection carries frames: a FrameHeader followed by `size` bytes of payload. Clients send
// requests (Op below the reply range) with a sequence number of their choice; the service answers
// each with one Op::Reply frame carrying the same sequence number, in order, and may interleave
// Op::Notify frames at any time. Every payload is one of the fixed-layout little-endian records
// below, exactly of its size; a request of the wrong size gets Status::kBadRequest. A header with a
// wrong magic or a size above kMaxPayload closes the connection.
//
// What a driver message carries (codes, records, the configuration requests) is the driver's
// interface for applications, in platform/drivers/tarndrv.h; this header adds only the service's
// own framing and requests around it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/drivers/tarndrv.h"

namespace tarn::proto {

inline constexpr std::uint32_t kMagic = 0x44524354;  // "TCRD"
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::uint32_t kMaxPayload = 16384;

// Names inside machine::RuntimeDir() and machine::SystemDir().
inline constexpr const char* kSocketName = "cardservice.sock";
inline constexpr const char* kLockName = "cardservice.lock";
inline constexpr const char* kServiceFile = "Tarndrv.VXD";

using ::kMaxCards;
using ::kPairsPerCard;
inline constexpr std::uint32_t kConfigRecordSize = sizeof(ConfigRecord);
inline constexpr std::uint32_t kConfigBlockSize = sizeof(ConfigBlock);
inline constexpr std::uint32_t kNotifyRecordSize = sizeof(NotifyRecord);

enum class Op : std::uint16_t {
  Hello = 1,    // HelloRequest -> HelloReply
  GetHardware,  // (empty) -> HardwareReply
  Config,       // ConfigRequest -> ConfigReply: the five words of the configuration channel
  Open,         // OpenRequest -> OpenReply
  Close,        // HandleRequest -> StatusReply
  Message,      // MessageRequest -> MessageReply: a driver message on an open handle
  // What tarnctl asks; these never consume injected faults.
  Snapshot,     // (empty) -> SnapshotReply
  GetValue,     // ValueRequest -> ValueReply
  SetValue,     // ValueRequest -> StatusReply (notifies like any other change)
  SetSource,    // SourceRequest -> SourceReply
  SetRecord,    // FlagRequest -> StatusReply
  SetPunch,     // FlagRequest -> StatusReply
  PostState,    // PostStateRequest -> StatusReply
  SetStates,    // StatesRequest -> StatusReply: codes for the next "getstates"
  RemoveCard,   // CardRequest -> StatusReply: the card leaves the hardware
  InjectFault,  // FaultRequest -> StatusReply
  Stop,         // (empty) -> StatusReply, then the service ends
  ReadMeters,   // ReadMetersRequest -> ReadMetersReply: the meter read of many handles at once
  Play,         // PlayRequest -> PlayReply: PCM samples for an output handle opened for audio
  ResetPlay,    // HandleRequest -> StatusReply: what the handle queued and has not played is dropped
  AudioStatus,  // (empty) -> AudioStatusReply: the cards on the desktop's audio server
  Reply = 0x8000,   // service -> client, answers the request with the same seq
  Notify = 0x8001,  // service -> client, NotifyFrame, seq 0
};

// Results: 0 and the wave API's MMSYSERR codes for device work, then the service's own.
enum Status : std::int32_t {
  kOk = 0,
  kMmError = 1,          // MMSYSERR_ERROR
  kMmBadDeviceId = 2,    // MMSYSERR_BADDEVICEID
  kMmAllocated = 4,      // MMSYSERR_ALLOCATED
  kMmInvalHandle = 5,    // MMSYSERR_INVALHANDLE
  kMmNoDriver = 6,       // MMSYSERR_NODRIVER
  kMmNoMem = 7,          // MMSYSERR_NOMEM
  kMmNotSupported = 8,   // MMSYSERR_NOTSUPPORTED
  kMmInvalParam = 11,    // MMSYSERR_INVALPARAM
  kBadRequest = 1000,    // payload of the wrong size or with values out of range
  kBadVersion = 1001,
  kUnknownOp = 1002,
  kNoSuchCard = 1003,    // card absent or removed
  kBadSource = 1004,     // a source file that cannot be played; SourceReply says why
  // A value change is in effect but could not be stored in Tarndrvmix.ini: the file cannot be
  // written (read-only) or the disk is full. The service stores it once it can.
  kNotStoredDenied = 1005,
  kNotStoredFull = 1006,
};

struct FrameHeader {
  std::uint32_t magic;
  std::uint16_t version;
  std::uint16_t op;     // Op
  std::uint32_t seq;
  std::uint32_t size;   // payload bytes that follow
};
static_assert(sizeof(FrameHeader) == 16);

struct StatusReply {
  std::int32_t status;
};
static_assert(sizeof(StatusReply) == 4);

struct HelloRequest {
  std::uint32_t clientPid;
  std::uint32_t reserved;
};
static_assert(sizeof(HelloRequest) == 8);

struct HelloReply {
  std::int32_t status;
  std::uint32_t servicePid;
  std::uint32_t version;
};
static_assert(sizeof(HelloReply) == 12);

// Values of HardwareReply::foreignDevice (hardware.ini "ForeignDevice").
enum ForeignDevice : std::uint32_t {
  kForeignNone = 0,
  kForeignOtherMaker = 1,    // a device of another manufacturer
  kForeignOtherProduct = 2,  // manufacturer 23150, a product id outside the analog section
};

struct HardwareReply {
  std::int32_t status;
  std::int32_t driverState;        // what "getstates" answers now
  std::int32_t cardStates[kMaxCards];
  std::uint32_t numCards;          // slots 0..numCards-1 were found at start
  std::uint32_t presentMask;       // bit c: card c still present (not removed)
  std::uint32_t devnodes[kMaxCards];
  std::uint32_t foreignDevice;     // ForeignDevice
};
static_assert(sizeof(HardwareReply) == 52);
static_assert(offsetof(HardwareReply, devnodes) == 32);

// The block size of a configuration request; 0 for a code that does not exist.
constexpr std::uint32_t ConfigBlockSize(std::uint32_t code) {
  switch (code) {
    case CFG_GETSTATES: return sizeof(StateArray);
    case CFG_RECONFIGURABLE: return 4;
    case CFG_GETCONFIG:
    case CFG_SETCONFIG: return kConfigBlockSize;
    case CFG_SETCONFIG_ONTHEFLY: return sizeof(OnTheFlyRecord);
    default: return 0;
  }
}

struct ConfigRequest {
  std::uint32_t code;   // CFG_*
  std::uint32_t size;   // must equal ConfigBlockSize(code)
  std::uint8_t data[kConfigBlockSize];  // the request block; bytes beyond size are ignored
};
static_assert(sizeof(ConfigRequest) == 888);

struct ConfigReply {
  std::int32_t status;
  std::uint32_t size;
  std::uint8_t data[kConfigBlockSize];  // the reply block, same layout as the request's
};
static_assert(sizeof(ConfigReply) == 888);

enum Direction : std::uint8_t { kIn = 0, kOut = 1 };
enum OpenMode : std::uint8_t {
  kControl = 0,  // the "CTRL" open format: no audio, carries driver messages
  kAudio = 1,    // a plain PCM stream: the card is in use; an input pair records
};

struct OpenRequest {
  std::uint8_t direction;  // Direction
  std::uint8_t card;       // 0..3
  std::uint8_t pair;       // 0..3
  std::uint8_t mode;       // OpenMode
};
static_assert(sizeof(OpenRequest) == 4);

struct OpenReply {
  std::int32_t status;
  std::uint32_t handle;  // non-zero on success, valid on this connection only
};
static_assert(sizeof(OpenReply) == 8);

struct HandleRequest {
  std::uint32_t handle;
};
static_assert(sizeof(HandleRequest) == 4);

// The meter read message of each handle, answered in one round trip: a mixer polls every pair of
// every card at once, and one request per pair would cost the manager a thread switch per pair.
inline constexpr std::uint32_t kMaxMeterReads = 64;

struct ReadMetersRequest {
  std::uint32_t count;
  std::uint32_t handles[kMaxMeterReads];
};
static_assert(sizeof(ReadMetersRequest) == 4 + 4 * kMaxMeterReads);

struct MeterReading {
  std::int32_t status;  // as the single read message would answer
  std::uint32_t peaks[2];
};
static_assert(sizeof(MeterReading) == 12);

struct ReadMetersReply {
  std::int32_t status;
  std::uint32_t count;
  MeterReading readings[kMaxMeterReads];
};
static_assert(sizeof(ReadMetersReply) == 8 + 12 * kMaxMeterReads);

// A block of a played stream: 16-bit stereo frames at the stream's rate, queued on the handle
// after what it was given before; larger blocks travel in several requests.
inline constexpr std::uint32_t kMaxPlayFrames = 4000;
// What a stream may have queued and not yet played; a block beyond it is refused with kMmNoMem.
inline constexpr std::uint32_t kMaxQueuedMs = 4000;
// Audio streams open at once on one output pair; one more is refused with kMmAllocated.
inline constexpr int kMaxStreamsPerPair = 8;

struct PlayRequest {
  std::uint32_t handle;
  std::uint32_t rate;    // frames per second, 8000..96000
  std::uint32_t frames;  // 1..kMaxPlayFrames; samples beyond them are ignored
  std::int16_t samples[2 * kMaxPlayFrames];  // left, right
};
static_assert(sizeof(PlayRequest) == 12 + 4 * kMaxPlayFrames);
static_assert(sizeof(PlayRequest) <= kMaxPayload);

struct PlayReply {
  std::int32_t status;
  std::uint32_t doneInMs;  // until everything queued on the handle has played
};
static_assert(sizeof(PlayReply) == 8);

// Standard driver messages that fault injection can name (opening and closing a device).
inline constexpr std::uint32_t DRV_MSG_OPEN = 5;   // WODM_OPEN / WIDM_OPEN
inline constexpr std::uint32_t DRV_MSG_CLOSE = 6;  // WODM_CLOSE / WIDM_CLOSE

struct MessageRequest {
  std::uint32_t handle;
  std::uint32_t message;  // a driver message (DM_*, WODM_GETVOLUME, WODM_SETVOLUME)
  std::uint32_t param1;   // value for sets; the record's 16:16 address for NOTIFY_ADD/REMOVE
  std::uint32_t param2;
  std::uint8_t record[kNotifyRecordSize];  // the NotifyRecord's bytes for NOTIFY_ADD
  std::uint8_t pad[2];
};
static_assert(sizeof(MessageRequest) == 32);

struct MessageReply {
  std::int32_t status;
  std::uint32_t size;     // bytes of data to write into the caller's block: 0, 4 or 8
  std::uint8_t data[8];   // ReplyBuffer (4) or MeterBuffer (8) contents
};
static_assert(sizeof(MessageReply) == 16);

// Delivered to the client that registered the record, for every change of its kind on its pair.
struct NotifyFrame {
  std::uint16_t window16;
  std::uint16_t message;
  std::uint32_t wParam;   // kInput* bits for NOTIFY_INPUT_STATE, else 0
  std::uint32_t lParam;   // the record's PostParam
  std::uint32_t address;  // the 16:16 address the record was registered with
  std::uint16_t eventMask;
  std::uint8_t card;
  std::uint8_t pair;
};
static_assert(sizeof(NotifyFrame) == 20);

// Values tarnctl reads and writes by kind.
enum ValueKind : std::uint8_t { kInGain = 0, kInMute, kOutLevel, kOutMute, kRoute };
inline constexpr int kValueKinds = 5;

struct ValueRequest {
  std::uint8_t card;
  std::uint8_t pair;
  std::uint8_t kind;  // ValueKind
  std::uint8_t pad;
  std::uint32_t value;
};
static_assert(sizeof(ValueRequest) == 8);

struct ValueReply {
  std::int32_t status;
  std::uint32_t value;
};
static_assert(sizeof(ValueReply) == 8);

enum SourceKind : std::uint8_t { kProgram = 0, kTone, kNoise, kSilence, kFile };
inline constexpr std::size_t kPathMax = 256;

struct SourceSpec {
  std::uint8_t kind;  // SourceKind
  std::uint8_t pad[3];
  float hz;           // kTone
  float dbfs;         // kTone, kNoise
  char path[kPathMax];  // kFile, zero-terminated
};
static_assert(sizeof(SourceSpec) == 268);

struct SourceRequest {
  std::uint8_t card;
  std::uint8_t pair;
  std::uint8_t direction;  // Direction: input source or output playback
  std::uint8_t pad;
  SourceSpec source;
};
static_assert(sizeof(SourceRequest) == 272);

struct SourceReply {
  std::int32_t status;
  char reason[kPathMax + 64];  // for kBadSource: what is wrong with the file, zero-terminated
};
static_assert(sizeof(SourceReply) == 324);

struct FlagRequest {
  std::uint8_t card;
  std::uint8_t pair;
  std::uint8_t on;
  std::uint8_t pad;
};
static_assert(sizeof(FlagRequest) == 4);

struct PostStateRequest {
  std::uint8_t card;
  std::uint8_t pair;
  std::uint8_t pad[2];
  std::uint32_t wParam;
};
static_assert(sizeof(PostStateRequest) == 8);

struct StatesRequest {
  std::int32_t driverState;
  std::int32_t cardStates[kMaxCards];
};
static_assert(sizeof(StatesRequest) == 20);

struct CardRequest {
  std::uint8_t card;
  std::uint8_t pad[3];
};
static_assert(sizeof(CardRequest) == 4);

inline constexpr std::uint8_t kAnyCardOrPair = 0xFF;

struct FaultRequest {
  std::uint32_t message;  // driver message code (or DRV_MSG_OPEN / DRV_MSG_CLOSE)
  std::uint8_t card;      // kAnyCardOrPair or 0..3
  std::uint8_t pair;      // kAnyCardOrPair or 0..3
  std::uint8_t pad[2];
  std::uint32_t count;    // how many of the next matching requests fail
  std::int32_t error;     // the wave API error they return
};
static_assert(sizeof(FaultRequest) == 16);

struct PairSnapshot {
  std::uint32_t inGain, inMute, outLevel, outMute, route;
  std::uint8_t recording;   // record state as notified (stream open or tarnctl record)
  std::uint8_t punch;
  std::uint8_t audioIn;     // audio streams open on the input device
  std::uint8_t audioOut;    // audio streams open on the output device
  std::uint32_t inPeak[2];  // peaks of the last few milliseconds, 0..32767
  std::uint32_t outPeak[2];
  SourceSpec inSource;
  SourceSpec outSource;
  std::uint32_t deviceWrites[kValueKinds];  // set messages from programs, by ValueKind
};
static_assert(sizeof(PairSnapshot) == 596);

struct SnapshotReply {
  HardwareReply hardware;
  std::uint32_t removalPrepared;  // QueryRemove was set in record 0 by the last "setconfig"
  std::uint32_t clients;
  std::int32_t gigaSampler[2];  // granularity and latency in effect: the record's, or sent on the fly
  PairSnapshot pairs[kMaxCards][kPairsPerCard];
};
static_assert(sizeof(SnapshotReply) == 52 + 16 + 16 * 596);
static_assert(sizeof(SnapshotReply) <= kMaxPayload);

// Whether the cards are clients of an audio server, and how they are doing there.
inline constexpr std::size_t kAudioConnectionsMax = 8192;
struct AudioStatusReply {
  std::int32_t status;
  std::uint8_t use;        // 0 auto, 1 jack (required), 2 none: hardware.ini [Audio] Server
  std::uint8_t connected;  // 0: the cards play their simulated sources
  std::uint8_t pad[2];
  std::uint32_t rate;      // Hz, while connected
  std::uint32_t period;    // frames per cycle, while connected
  std::uint64_t xruns;     // counted since the service started
  std::uint64_t worstCycleNs;  // the cards' longest processing of one cycle
  std::uint64_t medianCycleNs;  // and that of their middle cycle, to the microsecond above
  char server[64];         // the server's name, zero-terminated
  char connections[kAudioConnectionsMax];  // "client:port <- peer:port" lines, zero-terminated
};
static_assert(sizeof(AudioStatusReply) == 104 + kAudioConnectionsMax);
static_assert(offsetof(AudioStatusReply, xruns) == 16);
static_assert(sizeof(AudioStatusReply) <= kMaxPayload);

}  // namespace tarn::proto
