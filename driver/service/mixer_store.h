// The mixer values of every pair, kept across restarts in Tarndrvmix.ini in the Windows directory:
// one section per card ("Card1"...), one line per value ("InGain1-2=0x80008000").
#pragma once
#include <cstdint>
#include <ostream>

#include "driver/protocol/protocol.h"

namespace tarn::service {

struct MixerValues {
  std::uint32_t values[proto::kValueKinds] = {0x80008000, 0, 0xFE00FE00, 0, 0xFFFF0000};
};

using MixerTable = MixerValues[proto::kMaxCards][proto::kPairsPerCard];

inline constexpr const char* kMixerIni = "Tarndrvmix.ini";

// Fills table from the file; values missing keep what table holds, bad ones are reported.
void LoadMixer(MixerTable& table, std::ostream& errors);
// Whether a store could succeed now, found cheaply (nothing is written): kNotStoredDenied when
// the file's folder cannot be written, kNotStoredFull when its file system has no room, else kOk.
std::int32_t MixerStoreBlocked();
// Rewrites the section of one card: kOk, or kNotStoredFull / kNotStoredDenied when the file
// cannot be written.
std::int32_t SaveMixerCard(const MixerTable& table, int card);

}  // namespace tarn::service
