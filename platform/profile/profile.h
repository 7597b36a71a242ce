// Win32-shaped profile (.ini) files. A bare file name means the file in the Windows directory;
// other names are resolved from the machine root without regard to case. Sections and keys compare
// without regard to case; a write keeps every line it does not touch (order, comments, blank lines)
// and replaces the file atomically, leaving it unchanged when it cannot.
#pragma once
#include <filesystem>

#include "platform/profile/inidocument.h"
#include "platform/wintypes.h"

// Copies the value of key in section into buf (blanks trimmed, matching double quotes removed),
// else def. A null section lists the section names, a null key the keys of the section, each
// zero-terminated with a final extra zero. Returns the length copied without the terminator; a too
// small buffer gets a truncated, terminated copy and size-1 (size-2 for the lists).
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* def, char* buf,
                               DWORD size, const char* file);

// Sets key in section to value (section and key created when missing). A null key erases the
// whole section; a null value deletes the key. FALSE with GetLastError set when the file cannot be
// written; the file is then unchanged.
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* file);

// The value read as a decimal number (its leading sign and digits; 0 when it has none); def when
// the key is missing. Negative numbers come back in their unsigned form, as in Win32.
UINT GetPrivateProfileIntA(const char* section, const char* key, int def, const char* file);

// The section names as a double-zero-terminated list; returns the length without the final zero,
// size-2 when truncated.
DWORD GetPrivateProfileSectionNamesA(char* buf, DWORD size, const char* file);

// The lines of section ("key=value", and lines without '='), each zero-terminated, with a final
// extra zero; returns the length without the final zero, size-2 when truncated.
DWORD GetPrivateProfileSectionA(const char* section, char* buf, DWORD size, const char* file);

// Replaces the lines of section with the double-zero-terminated list lines (created when missing;
// a null list erases the section). FALSE with GetLastError set when the file cannot be written.
BOOL WritePrivateProfileSectionA(const char* section, const char* lines, const char* file);

namespace profile {

// Where a profile file name leads: a bare name into the Windows directory, any other path from the
// machine root, each existing component matched without regard to case.
std::filesystem::path ResolveProfilePath(const char* file);

// The file as it is now, read once, for a caller that looks up many keys (each call above reads
// the file afresh); an empty document when the file is missing or cannot be read.
IniDocument ReadProfile(const char* file);

}  // namespace profile
