// 16-bit global memory blocks known by 16:16 address, shared by every process of the machine root.
//
// A block is a file in the runtime folder named after its selector, mapped into each process that
// translates its address; the address is selector << 16 (offset 0).
#pragma once
#include "platform/wintypes.h"

using HMEM16 = WORD;

inline constexpr WORD GMEM_FIXED = 0x0000;
inline constexpr WORD GMEM_ZEROINIT = 0x0040;

// Allocates and locks a block of cb bytes (always zero-filled); returns its 16:16 address or 0.
DWORD WOWGlobalAllocLock16(WORD flags, DWORD cb, HMEM16* memHandle);
// Flat pointer to cb bytes at the 16:16 address, or null when the address is unknown or freed or
// the block is shorter than offset + cb. Valid in any process of the machine root.
void* WOWGetVDMPointer(DWORD address, DWORD cb, BOOL protectedMode);
void* WOWGetVDMPointerFix(DWORD address, DWORD cb, BOOL protectedMode);
void WOWGetVDMPointerUnfix(DWORD address);
// Unlocks and frees the block; TRUE when it existed.
BOOL WOWGlobalUnlockFree16(DWORD address);

// 16-bit window handles, as the driver records them.
WORD WOWHandle16(HWND hwnd);
HWND WOWHandle32(WORD handle16);

// Removes blocks whose allocating process has died (also done on every allocation).
void CleanUpOrphanBlocks();
