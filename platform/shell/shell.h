// Program start (ShellExecute-shaped) and the tray icon (Shell_NotifyIcon-shaped).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWDEFAULT = 10;

// Starts file with parameters (split by the Windows command-line rules, never through a
// shell). "rundll.exe" and the project's own programs ("tarnctl", "tarnmgr.exe") resolve to the
// project's executables; any other name must be a path to an executable file. Result > 32 means
// started; otherwise ERROR_FILE_NOT_FOUND (2), ERROR_PATH_NOT_FOUND (3) or SE_ERR_ACCESSDENIED (5).
HINSTANCE ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                        const char* directory, int showCmd);

inline constexpr DWORD SEE_MASK_NOCLOSEPROCESS = 0x00000040;

struct SHELLEXECUTEINFOA {
  DWORD fMask = 0;
  HWND hwnd = 0;
  const char* lpVerb = nullptr;
  const char* lpFile = nullptr;
  const char* lpParameters = nullptr;
  const char* lpDirectory = nullptr;
  int nShow = SW_SHOWDEFAULT;
  HINSTANCE hInstApp = 0;
  HANDLE hProcess = 0;  // with SEE_MASK_NOCLOSEPROCESS: the started process
};
BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info);

inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD STILL_ACTIVE = 259;

// Waits for a started process to end.
DWORD WaitForSingleObject(HANDLE process, DWORD milliseconds);
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
BOOL CloseHandle(HANDLE process);

// Splits a command line as the Windows C runtime does (blanks, quotes, backslashes).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Tray icon.
inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;
inline constexpr UINT NIF_MESSAGE = 0x1;
inline constexpr UINT NIF_ICON = 0x2;
inline constexpr UINT NIF_TIP = 0x4;

using HICON = std::intptr_t;  // an icon known by resource name to the tray peer

struct NOTIFYICONDATAA {
  DWORD cbSize = sizeof(NOTIFYICONDATAA);
  HWND hWnd = 0;
  UINT uID = 0;
  UINT uFlags = 0;
  UINT uCallbackMessage = 0;
  HICON hIcon = 0;
  char szTip[64] = {};
};

// Icons are registered by name ("MIXERICON") and referred to by handle.
HICON LoadIconA(const std::string& resourceName);
std::string IconName(HICON icon);

struct TrayPeer {
  virtual ~TrayPeer() = default;
  virtual bool Add(const NOTIFYICONDATAA& data) = 0;
  virtual bool Modify(const NOTIFYICONDATAA& data) = 0;
  virtual bool Delete(const NOTIFYICONDATAA& data) = 0;
};

// Mouse events on an icon reach the registered window as its callback message, lParam = mouse
// message (WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, ...). Fails without a peer.
BOOL Shell_NotifyIconA(DWORD message, const NOTIFYICONDATAA* data);
// Installs the notification area; returns the previous one (not owned).
TrayPeer* SetTrayPeer(TrayPeer* peer);
// Peers call this when the user acts on an icon.
void TrayIconMouse(HWND hwnd, UINT id, UINT mouseMessage);
