// Placing a form's window, shaped like the platform's SetWindowPos, and reading its styles.
#pragma once
#include "platform/wintypes.h"

inline constexpr HWND HWND_TOP = 0;
inline constexpr HWND HWND_BOTTOM = 1;
inline constexpr HWND HWND_TOPMOST = static_cast<HWND>(-1);
inline constexpr HWND HWND_NOTOPMOST = static_cast<HWND>(-2);

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Moves, sizes, shows or hides a form's window and puts it into (HWND_TOPMOST) or out of
// (HWND_NOTOPMOST) the topmost band. FALSE for a handle that is no form.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr LONG WS_EX_TOPMOST = 0x00000008;
inline constexpr LONG WS_VISIBLE = 0x10000000;
inline constexpr LONG WS_DISABLED = 0x08000000;
inline constexpr LONG WS_MINIMIZE = 0x20000000;
inline constexpr LONG WS_MAXIMIZE = 0x01000000;

// Styles as the real window has them (visible, minimised, maximised, disabled; topmost).
LONG GetWindowLongA(HWND hwnd, int index);
