// A form's own system menu, shaped like the platform's menu calls. The window manager owns the
// title bar's menu on our desktops, so a form shows this one on a right click where no control
// takes the click, and on Alt+Space. A chosen entry arrives as WM_SYSCOMMAND, wParam = its id.
#pragma once
#include <string>

#include "platform/wintypes.h"

using HMENU = std::uintptr_t;
using UINT_PTR = std::uintptr_t;

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

// The system menu of a form's window: the standard entries (restore, move, size, minimise,
// maximise, close), then what the program appends. Revert TRUE drops the program's entries and
// returns 0.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, const char* text);
// Replaces the entry found by command id (MF_BYCOMMAND) or by position (MF_BYPOSITION).
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newId, const char* text);
// Returns the previous check state (MF_CHECKED or MF_UNCHECKED), or -1 for no such entry.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT check);
int GetMenuItemCount(HMENU menu);
// The id of the entry at a position; -1 (as UINT) for separators and missing entries.
UINT GetMenuItemID(HMENU menu, int position);
// The flags of an entry (MF_CHECKED, MF_SEPARATOR, MF_GRAYED), or -1 (as UINT).
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
std::string GetMenuString(HMENU menu, UINT item, UINT flags);
