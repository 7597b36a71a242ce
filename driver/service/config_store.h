// The driver configuration: four 220-byte records kept byte for byte, stored in system.ini.
//
// Each record is one hex line, "Card1" to "Card4", in the section [Tarndrv]; sections named
// "Tarndrv" followed by a blank and more text are read too (after [Tarndrv] itself), so that an
// installation may split them. Other sections and keys are left as they are.
#pragma once
#include <array>
#include <cstdint>
#include <ostream>

#include "driver/protocol/protocol.h"

namespace tarn::service {

using ConfigBlock = std::array<std::uint8_t, proto::kConfigBlockSize>;

inline constexpr const char* kSystemIni = "system.ini";
inline constexpr const char* kConfigSection = "Tarndrv";

// Field offsets inside a record that the service itself looks at.
inline constexpr std::size_t kQueryRemoveOffset = 0;
inline constexpr std::size_t kKerningOffset = 112;
inline constexpr std::size_t kPreloadOffset = 116;
// ... and inside the on-the-fly record.
inline constexpr std::size_t kOnTheFlyKerningOffset = 40;
inline constexpr std::size_t kOnTheFlyPreloadOffset = 44;

// The records a card starts with before anything was stored.
ConfigBlock DefaultConfigBlock();

// Reads the stored records; a record that is missing or unreadable (reported on errors) keeps its
// default.
ConfigBlock LoadConfigBlock(std::ostream& errors);
// Stores all four records; false when system.ini cannot be written (it is then unchanged).
bool SaveConfigBlock(const ConfigBlock& block);

std::int32_t ReadInt32(const std::uint8_t* p);
void WriteInt32(std::uint8_t* p, std::int32_t v);

}  // namespace tarn::service
