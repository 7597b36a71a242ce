// Window message numbers used by the programs, named and numbered as in Win32.
#pragma once
#include "platform/wintypes.h"

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_DEVICECHANGE = 0x0219;
inline constexpr UINT WM_USER = 0x0400;

// WM_DEVICECHANGE events and the broadcast header that carries the device.
inline constexpr WPARAM DBT_DEVICEQUERYREMOVE = 0x8001;
inline constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr DWORD DBT_DEVTYP_DEVNODE = 0x00000001;
inline constexpr LRESULT BROADCAST_QUERY_DENY = 0x424D5144;

struct DEV_BROADCAST_HDR {
  DWORD dbch_size;
  DWORD dbch_devicetype;
  DWORD dbch_reserved;
};
static_assert(sizeof(DEV_BROADCAST_HDR) == 12);

struct DEV_BROADCAST_DEVNODE {
  DWORD dbcd_size;
  DWORD dbcd_devicetype;
  DWORD dbcd_reserved;
  DWORD dbcd_devnode;
};
static_assert(sizeof(DEV_BROADCAST_DEVNODE) == 16);

// The application's own messages (WM_USER based).
inline constexpr UINT WM_METER_FALL = 0x0401;        // meter fall step; uninstaller: start removal
inline constexpr UINT WM_WINDOW_CLOSED = 0x0464;     // lParam = the window that closed
inline constexpr UINT WM_METER_POLL = 0x0465;        // read the peaks now
inline constexpr UINT WM_TRAY_NOTIFY = 0x0466;       // tray icon mouse message in lParam
inline constexpr UINT WM_INPUT_STATE = 0x0467;       // record/punch-in state of a monitored input
inline constexpr UINT WM_OUT_LEVEL_CHANGED = 0x0468;
inline constexpr UINT WM_OUT_MUTE_CHANGED = 0x0469;
inline constexpr UINT WM_OUT_ROUTE_CHANGED = 0x046A;

// WM_SYSCOMMAND identifiers at and above this value belong to the system.
inline constexpr UINT SC_SYSTEM_FIRST = 0xF000;
inline constexpr UINT SC_SIZE = 0xF000;
inline constexpr UINT SC_MOVE = 0xF010;
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_KEYMENU = 0xF100;
inline constexpr UINT SC_RESTORE = 0xF120;

struct POINT {
  LONG x;
  LONG y;
};

// WM_GETMINMAXINFO: lParam points at this; the window's sizes are outer sizes in pixels.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
static_assert(sizeof(MINMAXINFO) == 40);
