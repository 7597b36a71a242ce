/*
 * Runs the manager from the first driver request to the removal of the tray icon. StartManager
 * fetches the states, has CheckDriverStates report them, and goes on to windows and message loop
 * only with a ready driver. The icon is loaded before the forms and the tray record, which use the
 * shared mixerIcon.
 */
#include "manager/driverlink/startup.h"

#include <cstring>

#include "forms/forms.h"
#include "manager/driverlink/StatusTexts.h"
#include "manager/driverlink/tbmainf.h"
#include "manager/shell/Mixctrl.h"
#include "manager/shell/about.h"
#include "platform/user/messages.h"
#include "platform/user/session.h"

bool exitRequested = false;
HICON mixerIcon = 0;

namespace {

NOTIFYICONDATAA TrayIconRecord(HWND window) {
  NOTIFYICONDATAA tray{};
  tray.cbSize = sizeof tray;
  tray.hWnd = window;
  tray.uID = 0;
  tray.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  tray.uCallbackMessage = WM_TRAY_NOTIFY;
  tray.hIcon = mixerIcon;
  // The record starts zeroed and the last byte is never written, so a tip that is too long is cut
  // but stays terminated.
  std::strncpy(tray.szTip, kTrayTip, sizeof tray.szTip - 1);
  return tray;
}

// An end of the session that came before the main window could hear it ends the manager too.
void RunMessageLoop() {
  while (!exitRequested && !Application->Terminated() && !SessionEnded()) Application->HandleMessage();
}

}  // namespace

void CheckDriverStates(const StateArray& states) {
  const std::int32_t s = states.DriverState;
  if (s == kDriverWrongModuleVersion) {
    ReportDriverState(0, s);
    return;
  }
  if (s == kDriverNotLoaded) return;
  // An overall state equal to that of card 1 is left to the loop, whose box names the card.
  if (s != kDriverReady && s != states.CardStates[0]) ReportDriverState(0, s);
  for (int i = 0; i < 4 && states.CardStates[i] != 0; ++i) ReportDriverState(i + 1, states.CardStates[i]);
}

int StartManager() {
  StateArray states{};
  const ConfigOutcome outcome = ConfigRequestWithin(CFG_GETSTATES, &states, sizeof states);
  if (outcome != ConfigOutcome::Answered) {
    // Nothing was answered, so there is nothing to walk; say so instead of ending silently.
    ReportDriverUnreachable(outcome);
    return 0;
  }
  CheckDriverStates(states);
  if (states.DriverState != kDriverReady) return 0;

  mixerIcon = LoadIconA("MIXERICON");
  Application->CreateForm(frmMain);
  Application->CreateForm(MixControlWnd);
  Application->CreateForm(AboutBox);

  const NOTIFYICONDATAA tray = TrayIconRecord(MixControlWnd->Handle());
  int exitCode = 0;
  // Creating the windows may already have asked for the end; then no icon is added.
  if (!exitRequested) {
    if (Shell_NotifyIconA(NIM_ADD, &tray)) {
      RunMessageLoop();
      // The same record serves for adding and deleting, since window and uID identify the icon.
      Shell_NotifyIconA(NIM_DELETE, &tray);
    } else {
      exitCode = kNoNotificationAreaExit;
    }
  }
  mixerIcon = 0;
  return exitCode;
}
