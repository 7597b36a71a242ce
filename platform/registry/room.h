// Whether the registry's folder takes new data, and opening registry.db where it does not.
#pragma once
#include <filesystem>
#include <string>

namespace registry::detail {

// 0 when a new file of the size a connection's shared memory takes can be made in dir, else the
// reason (ENOSPC for a full disk, EROFS for a read-only one, ...).
int NoRoomIn(const std::filesystem::path& dir);

// The URI that opens file read-only as it stands, with no lock and no file made beside it.
std::string UnchangingFileUri(const std::filesystem::path& file);

}  // namespace registry::detail
