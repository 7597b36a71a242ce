// Copying profile results to callers' buffers with the Win32 sizing rules.
#pragma once
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace profile {

// Returns the length copied without the terminator; a too small buffer gets a cut, terminated copy.
DWORD CopyString(const std::string& s, char* buf, DWORD size);
// Each item zero-terminated, then one more zero. Returns the length without the final zero; a too
// small buffer is cut and ends in two zeros, and size - 2 is returned.
DWORD CopyList(const std::vector<std::string>& items, char* buf, DWORD size);

}  // namespace profile
