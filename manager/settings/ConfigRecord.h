// The driver configuration as the driver keeps it: one record per card slot, read with
// "getconfig" and written with "setconfig" as one block. Reserved bytes travel untouched.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

// Flags are 32-bit: written as all ones or 0, read as on when non-zero.
inline constexpr std::int32_t FlagValue(bool on) { return on ? -1 : 0; }
inline constexpr bool FlagOn(std::int32_t flag) { return flag != 0; }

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

// Record i belongs to card slot i; records of absent cards are carried along.
struct ConfigBlock {
  ConfigRecord Records[4];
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

// The requests of the configuration record, each true when the driver's configuration entry ran;
// on false the block holds what it held before.
bool ReadConfigBlock(ConfigBlock& block);
// Asks whether a new configuration is accepted now; accepted receives the driver's answer.
bool QueryReconfigurable(bool& accepted);
// Sends all four records; the block receives the driver's version of them.
bool WriteConfigBlock(ConfigBlock& block);
// The record for "setconfig_onthefly", built anew for each request.
OnTheFlyRecord MakeOnTheFlyRecord(std::int32_t kerning, std::int32_t preload);
bool SendOnTheFly(std::int32_t kerning, std::int32_t preload);
