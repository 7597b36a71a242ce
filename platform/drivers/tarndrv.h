// The Tarn 8 Midi driver's interface for its applications: the private wave messages of its
// control handles, the blocks it answers into and the notification records it keeps, the requests
// of its configuration entry with their records, and the state codes it reports. The driver module
// and every program that talks to it include this one header; the layouts are the bytes that pass
// between them (little-endian, sizes and offsets fixed).
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/wintypes.h"

inline constexpr int kMaxCards = 4;
inline constexpr int kPairsPerCard = 4;

// ---- Private wave messages (waveOutMessage / waveInMessage on a control handle of a pair) ----

// Output messages.
inline constexpr UINT WODM_GETVOLUME = 0x0010;  // ReplyBuffer: level left, right
inline constexpr UINT WODM_SETVOLUME = 0x0011;  // param1: MAKELONG(left, right)
inline constexpr UINT DM_OUT_GET_MUTE = 0x4001;
inline constexpr UINT DM_OUT_SET_MUTE = 0x4002;
inline constexpr UINT DM_OUT_METER_START = 0x4007;
inline constexpr UINT DM_OUT_METER_STOP = 0x4008;
inline constexpr UINT DM_OUT_METER_READ = 0x4009;  // MeterBuffer
inline constexpr UINT DM_OUT_GET_ROUTE = 0x400A;   // MonitorRoute
inline constexpr UINT DM_OUT_SET_ROUTE = 0x400B;   // param1: the MonitorRoute's bytes
inline constexpr UINT DM_OUT_NOTIFY_ADD = 0x400F;  // param1: a NotifyRecord's 16:16 address
inline constexpr UINT DM_OUT_NOTIFY_REMOVE = 0x4010;
inline constexpr UINT DM_OUT_GET_DEVNODE = 0x4011;
// Input messages: the codes from DM_IN_GET_GAIN on.
inline constexpr UINT DM_IN_GET_GAIN = 0x4032;
inline constexpr UINT DM_IN_SET_GAIN = 0x4033;
inline constexpr UINT DM_IN_METER_START = 0x4038;
inline constexpr UINT DM_IN_METER_STOP = 0x4039;
inline constexpr UINT DM_IN_METER_READ = 0x403A;
inline constexpr UINT DM_IN_GET_MUTE = 0x4042;
inline constexpr UINT DM_IN_SET_MUTE = 0x4043;
inline constexpr UINT DM_IN_NOTIFY_ADD = 0x4044;
inline constexpr UINT DM_IN_NOTIFY_REMOVE = 0x4045;

constexpr bool IsInputMessage(UINT message) { return message >= DM_IN_GET_GAIN; }

// One stereo value (left word, right word) or one MonitorRoute.
struct ReplyBuffer {
  WORD Left;
  WORD Right;
};
static_assert(sizeof(ReplyBuffer) == 4);
static_assert(offsetof(ReplyBuffer, Right) == 2);

// Peaks of the last read, 0..32767 per side.
struct MeterBuffer {
  DWORD Left;
  DWORD Right;
};
static_assert(sizeof(MeterBuffer) == 8);
static_assert(offsetof(MeterBuffer, Right) == 4);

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

// ---- The gain law: what the card applies for an input gain or an output level word ----

// The law is the panels' scales: a fader whose knob stands at a scale label applies that
// label's gain, and between two labels the gain moves evenly with the knob. Each point is the
// fader position whose knob centre is nearest the label's centre (the input "0" keeps 0x80, 1.4 px
// above, so a card's default word stays 0 dB). Past the last label the end segment goes on.
struct ScalePoint {
  int position;
  double db;
};
inline constexpr ScalePoint kInputScale[] = {{34, -40}, {53, -30}, {84, -20}, {103, -10},
                                             {128, 0},  {149, 10}, {164, 18}};
inline constexpr ScalePoint kOutputScale[] = {{7, -60},  {23, -45},  {35, -40}, {49, -30},
                                              {75, -20}, {102, -10}, {127, 0}};

template <std::size_t N>
constexpr double DbOnScale(const ScalePoint (&scale)[N], int position) {
  std::size_t upper = 1;
  while (upper + 1 < N && position > scale[upper].position) ++upper;
  const ScalePoint& a = scale[upper - 1];
  const ScalePoint& b = scale[upper];
  return a.db + (b.db - a.db) * (position - a.position) / (b.position - a.position);
}

// Input gain: the word's high byte is the fader position.
constexpr double InputGainDb(WORD word) { return DbOnScale(kInputScale, word >> 8); }

// Output level: bits 15..9 are the fader position; 0 (a word below 0x0200) is silence.
constexpr std::optional<double> OutputLevelDb(WORD word) {
  const int position = word >> 9;
  if (position == 0) return std::nullopt;
  return DbOnScale(kOutputScale, position);
}

// ---- Notifications: a registered NotifyRecord has its message posted on every change ----

// Kinds of NotifyRecord (EventMask).
inline constexpr WORD NOTIFY_INPUT_STATE = 0x00DC;
inline constexpr WORD NOTIFY_OUT_LEVEL = 0x0100;
inline constexpr WORD NOTIFY_OUT_MUTE = 0x0200;
inline constexpr WORD NOTIFY_ROUTE = 0x0400;

// Bits of the wParam of an input-state notification.
inline constexpr WPARAM kInputRecording = 0x0004;
inline constexpr WPARAM kInputPunchIn = 0x0040;

#pragma pack(push, 1)
struct NotifyRecord {
  WORD EventMask;
  WORD Window16;    // the window the message is posted to, as a 16-bit handle
  WORD MessageId;
  DWORD PostParam;  // the lParam of the posted message
  BYTE reserved[4];
};
#pragma pack(pop)
static_assert(sizeof(NotifyRecord) == 14);
static_assert(offsetof(NotifyRecord, Window16) == 2);
static_assert(offsetof(NotifyRecord, MessageId) == 4);
static_assert(offsetof(NotifyRecord, PostParam) == 6);
static_assert(offsetof(NotifyRecord, reserved) == 10);

// ---- The configuration entry ("DriverConfig", run by rundll with a command word) ----

inline constexpr int CFG_GETSTATES = 0x4001;           // StateArray
inline constexpr int CFG_RECONFIGURABLE = 0x4002;      // a 32-bit answer, non-zero = accepted now
inline constexpr int CFG_GETCONFIG = 0x4003;           // ConfigBlock
inline constexpr int CFG_SETCONFIG = 0x4004;           // ConfigBlock
inline constexpr int CFG_SETCONFIG_ONTHEFLY = 0x4005;  // OnTheFlyRecord

// The command word of each request on rundll's command line.
struct DriverConfigWord {
  const char* word;
  int code;
};
inline constexpr DriverConfigWord kDriverConfigWords[] = {{"getstates", CFG_GETSTATES},
                                                          {"reconfigurable", CFG_RECONFIGURABLE},
                                                          {"getconfig", CFG_GETCONFIG},
                                                          {"setconfig", CFG_SETCONFIG},
                                                          {"setconfig_onthefly", CFG_SETCONFIG_ONTHEFLY}};

// The "getstates" reply: state codes of the driver and of the four card slots (0 ends the list).
struct StateArray {
  std::int32_t DriverState;
  std::int32_t CardStates[kMaxCards];
};
static_assert(sizeof(StateArray) == 20);

// State codes: 1 is ready, negative codes are faults.
inline constexpr std::int32_t kDriverReady = 1;
inline constexpr std::int32_t kDriverNotLoaded = -17;
inline constexpr std::int32_t kDriverWrongModuleVersion = -27;

struct MidiFilterRecord {
  std::int32_t OptStream;
  std::int32_t FiltersOn;
  WORD CommandMask[7];  // per channel command (note off .. pitch wheel): bit c = MIDI channel c + 1
  WORD SysDataMask;     // per system message; bits 4, 5, 8, 12 and 15 have no control
};
static_assert(sizeof(MidiFilterRecord) == 24);
static_assert(offsetof(MidiFilterRecord, OptStream) == 0);
static_assert(offsetof(MidiFilterRecord, FiltersOn) == 4);
static_assert(offsetof(MidiFilterRecord, CommandMask) == 8);
static_assert(offsetof(MidiFilterRecord, SysDataMask) == 22);

// Ports of ConfigRecord::Midi.
enum MidiPort { mpOut1 = 0, mpOut2 = 1, mpIn1 = 2, mpIn2 = 3 };

// The driver configuration of one card slot; its flags are 32-bit, all ones or 0.
struct ConfigRecord {
  std::int32_t QueryRemove;  // record 0 only: a card is about to be removed
  BYTE reserved4[4];
  std::int32_t Master;
  BYTE reserved12[16];
  std::int32_t RateMessages;
  BYTE reserved32[4];
  std::int32_t SyncPlay;
  std::int32_t SyncRec;
  std::int32_t SyncGroup;
  std::int32_t SyncActive1;
  std::int32_t SyncActive2;
  BYTE reserved56[20];
  std::int32_t WriteIsPlayCursor;
  std::int32_t Latency;             // ms 1..100, 0 = automatic
  std::int32_t RestrictedRate;      // Hz, 0 = not restricted
  std::int32_t RestrictedRes;       // 1 = 8 bit, 2 = 16 bit, 0 = not restricted
  std::int32_t RestrictedDev;
  std::int32_t RestrictedDevIndex;  // pair 0..3, -1 = none
  BYTE reserved100[12];
  std::int32_t Kerning;             // 0 (fine) .. 3 (coarse)
  std::int32_t Preload;             // 2 (low) .. 50 (high)
  MidiFilterRecord Midi[4];         // MidiPort
  BYTE reserved216[4];
};
static_assert(sizeof(ConfigRecord) == 220);
static_assert(offsetof(ConfigRecord, QueryRemove) == 0);
static_assert(offsetof(ConfigRecord, reserved4) == 4);
static_assert(offsetof(ConfigRecord, Master) == 8);
static_assert(offsetof(ConfigRecord, reserved12) == 12);
static_assert(offsetof(ConfigRecord, RateMessages) == 28);
static_assert(offsetof(ConfigRecord, reserved32) == 32);
static_assert(offsetof(ConfigRecord, SyncPlay) == 36);
static_assert(offsetof(ConfigRecord, SyncRec) == 40);
static_assert(offsetof(ConfigRecord, SyncGroup) == 44);
static_assert(offsetof(ConfigRecord, SyncActive1) == 48);
static_assert(offsetof(ConfigRecord, SyncActive2) == 52);
static_assert(offsetof(ConfigRecord, reserved56) == 56);
static_assert(offsetof(ConfigRecord, WriteIsPlayCursor) == 76);
static_assert(offsetof(ConfigRecord, Latency) == 80);
static_assert(offsetof(ConfigRecord, RestrictedRate) == 84);
static_assert(offsetof(ConfigRecord, RestrictedRes) == 88);
static_assert(offsetof(ConfigRecord, RestrictedDev) == 92);
static_assert(offsetof(ConfigRecord, RestrictedDevIndex) == 96);
static_assert(offsetof(ConfigRecord, reserved100) == 100);
static_assert(offsetof(ConfigRecord, Kerning) == 112);
static_assert(offsetof(ConfigRecord, Preload) == 116);
static_assert(offsetof(ConfigRecord, Midi) == 120);
static_assert(offsetof(ConfigRecord, reserved216) == 216);

// Record i belongs to card slot i; records of absent cards are carried along. Reserved bytes
// travel untouched.
struct ConfigBlock {
  ConfigRecord Records[kMaxCards];
};
static_assert(sizeof(ConfigBlock) == 880);

// The two GigaSampler values that "setconfig_onthefly" applies at once; every other byte is zero.
struct OnTheFlyRecord {
  BYTE reserved0[40];
  std::int32_t Kerning;
  std::int32_t Preload;
  BYTE reserved48[96];
};
static_assert(sizeof(OnTheFlyRecord) == 144);
static_assert(offsetof(OnTheFlyRecord, Kerning) == 40);
static_assert(offsetof(OnTheFlyRecord, Preload) == 44);
static_assert(offsetof(OnTheFlyRecord, reserved48) == 48);
