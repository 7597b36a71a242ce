// The manager's start-up: ask the driver for its states, report them, create the long-lived
// windows, put the icon into the tray and run the message loop until something asks for the end.
#pragma once
#include "manager/driverlink/ConfigChannel.h"
#include "platform/shell/shell.h"

// Set by whatever wants the manager to end; the loop ends after the message that set it.
extern bool exitRequested;
// The tray icon, also the icon of the control window and the mixer windows.
extern HICON mixerIcon;

// Reports the overall state first (unless the cards tell it better), then every card up to the
// first empty slot. Success and the codes without a message show nothing.
void CheckDriverStates(const StateArray& states);

// The manager's exit code when the desktop did not take its icon: it has no notification area.
inline constexpr int kNoNotificationAreaExit = 3;

// The whole life of the manager; returns the program's exit code when it is to end: 0, or
// kNoNotificationAreaExit (the end is silent, the code lets the caller say why).
int StartManager();

// The tip of the tray icon.
inline constexpr const char* kTrayTip = "Einstellungen für Tarn 8 Midi";
