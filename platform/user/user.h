// Window handles, the message queue, and the message loop primitives.
//
// A program has one user-interface thread. Window procedures run on it; PostMessage may be called
// from any thread (timer callbacks, the driver's reader thread) and wakes the loop.
#pragma once
#include <functional>

#include "platform/user/messages.h"
#include "platform/wintypes.h"

using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Creates a window handle served by proc on the calling (user-interface) thread. Top-level windows
// receive session broadcasts.
HWND CreateWindowHandle(WindowProc proc, bool topLevel = true);
// Releases the handle; later messages to it are dropped. Sends WM_DESTROY first.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// Thread-safe: queues the message and wakes the loop. FALSE when the window does not exist.
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT: the next GetMessageA returns FALSE.
void PostQuitMessage(int exitCode);
// Calls the window procedure at once; only on the user-interface thread.
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Removes the next message; with wait, blocks (without spinning) until one arrives.
BOOL PeekMessageA(MSG* msg, bool remove);
// Waits for the next message; FALSE on WM_QUIT.
BOOL GetMessageA(MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
// Handles one message if there is one; with wait, blocks until one arrives. Returns false when the
// message taken was WM_QUIT.
bool HandleOneMessage(bool wait);
// Dispatches every message already queued, then returns (stopping at a WM_QUIT, which it takes).
void ProcessPendingMessages();

// A file descriptor that is readable while messages are queued, so another event loop (Qt) can
// wait on it together with its own events.
int MessageQueueWakeFd();

// Sleeps the calling thread, as Sleep(ms).
void Sleep(DWORD ms);
