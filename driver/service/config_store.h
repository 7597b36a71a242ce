// The driver configuration: four 220-byte records kept byte for byte, stored in system.ini.
//
// Each record is one hex line, "Card1" to "Card4", in the section [Tarndrv]; sections named
// "Tarndrv" followed by a blank and more text are read too (after [Tarndrv] itself), so that an
// installation may split them. Other sections and keys are left as they are.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>

#include "driver/protocol/protocol.h"

namespace tarn::service {

using ConfigBytes = std::array<std::uint8_t, proto::kConfigBlockSize>;

inline constexpr const char* kSystemIni = "system.ini";
inline constexpr const char* kConfigSection = "Tarndrv";

// Field offsets inside a record that the service itself looks at.
inline constexpr std::size_t kQueryRemoveOffset = offsetof(ConfigRecord, QueryRemove);
inline constexpr std::size_t kKerningOffset = offsetof(ConfigRecord, Kerning);
inline constexpr std::size_t kPreloadOffset = offsetof(ConfigRecord, Preload);
// ... and inside the on-the-fly record.
inline constexpr std::size_t kOnTheFlyKerningOffset = offsetof(OnTheFlyRecord, Kerning);
inline constexpr std::size_t kOnTheFlyPreloadOffset = offsetof(OnTheFlyRecord, Preload);

// The records a card starts with before anything was stored.
ConfigBytes DefaultConfigBlock();

// Reads the stored records; a record that is missing or unreadable (reported on errors) keeps its
// default.
ConfigBytes LoadConfigBlock(std::ostream& errors);
// Stores all four records; false when system.ini cannot be written (it is then unchanged).
bool SaveConfigBlock(const ConfigBytes& block);

std::int32_t ReadInt32(const std::uint8_t* p);
void WriteInt32(std::uint8_t* p, std::int32_t v);

}  // namespace tarn::service
