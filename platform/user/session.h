// Session broadcasts across the programs of one machine root, and the end of the session.
//
// Every process that creates a top-level window keeps a session endpoint in the runtime folder.
// A broadcast goes to the top-level windows of every such process (this one included), and their
// answers are collected.
#pragma once
#include <string>
#include <vector>

#include "platform/wintypes.h"

struct BroadcastResult {
  int windowsReached = 0;
  bool denied = false;  // some window answered BROADCAST_QUERY_DENY (or FALSE to a query)
};

// Sends msg with wParam and a copy of data (the receiver's lParam points at its copy; null when
// data is empty) to every top-level window of the machine root's programs. For
// WM_QUERYENDSESSION a zero answer denies; for other messages BROADCAST_QUERY_DENY denies.
BroadcastResult BroadcastSystemMessage(UINT msg, WPARAM wParam, const std::vector<BYTE>& data);

inline constexpr UINT EWX_LOGOFF = 0x00;
inline constexpr UINT EWX_SHUTDOWN = 0x01;
inline constexpr UINT EWX_REBOOT = 0x02;
inline constexpr UINT EWX_FORCE = 0x04;

// Ends the session as a log-off would: WM_QUERYENDSESSION to every program (denial stops it unless
// EWX_FORCE), then WM_ENDSESSION (wParam TRUE). The calling process's own windows are skipped.
BOOL ExitWindowsEx(UINT flags, DWORD reason);

// On our desktops the end of the session reaches a program as SIGTERM (or SIGINT from a terminal):
// from now on either one is delivered to this process's top-level windows as WM_ENDSESSION
// (wParam TRUE), in the message loop. Call it first thing in main, before any thread starts.
void EndSessionOnTerminationSignals();

// Whether the end of the session (WM_ENDSESSION, wParam TRUE) has reached this process. From then
// on message boxes close as their Cancel and modal windows as cancelled.
bool SessionEnded();
// For tests: this process's session goes on after an end was delivered.
void BeginSessionForTests();

// Starts this process's session endpoint (done by CreateWindowHandle for top-level windows);
// processes without windows (the card service) call it to hear the end of the session.
void StartSessionEndpoint();
void StopSessionEndpoint();
