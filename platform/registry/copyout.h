// Copying names and data out to callers' buffers with the Win32 sizing rules.
#pragma once
#include <string>

#include "platform/wintypes.h"

namespace registry::detail {

// name into buf of *size characters (terminator included); *size becomes the length without it.
// ERROR_MORE_DATA, buf and *size untouched, when it does not fit.
LONG CopyName(const std::string& name, char* buf, DWORD* size);
// type and data out; data null asks only for the size. ERROR_MORE_DATA with the size needed.
LONG CopyData(DWORD type, const std::string& data, DWORD* typeOut, BYTE* buf, DWORD* size);

}  // namespace registry::detail
