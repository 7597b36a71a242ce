/*
 * Handles what surrounds the progress window: consent, a first deletion that shows whether the
 * driver is in use, and the reboot. Its boxes have no owner, as they appear before that window
 * exists.
 */
#include "uninstaller/startup.h"

#include "platform/files/files.h"
#include "platform/user/msgbox.h"
#include "platform/user/session.h"
#include "uninstaller/windirs.h"

bool ConfirmRemoval(const TBuildValues& build) {
  const std::string question = "This program will remove all " + build.Product +
                               " software components from your computer.\r\n"
                               "Do you want to proceed?";
  // No is the default button, so a bare Enter declines.
  return MessageBoxA(0, question, "Warning", MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2) == IDYES;
}

bool DeleteDriverModule(const TBuildValues& build) {
  const auto module = SystemDirectory() / DriverModuleFile;
  // An absent module counts as deleted, so a removal can be repeated.
  if (!FileExists(module) || DeleteFileA(module)) return true;
  const std::string& p = build.Product;
  MessageBoxA(0,
              p + " Drivers are still in use. First please first deactivate or remove all " + p +
                  " devices from the Device Manager or start Windows in SAFE MODE.",
              "Error", MB_OK | MB_ICONSTOP);
  return false;
}

void RestartWindows() { ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0); }
