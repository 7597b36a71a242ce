/*
 * Carries out the steps in a fixed order, from the registry to the .inf files, and turns the
 * outcome into message boxes and one result. An ERemoveError from a step skips all later ones, and
 * what earlier steps removed is not put back.
 */
#include "uninstaller/removal.h"

#include "platform/user/msgbox.h"
#include "uninstaller/removal_steps.h"
#include "uninstaller/windirs.h"

bool TRemoval::Run() {
  try {
    RemoveAll();
  } catch (const ERemoveError& error) {
    Status("Error.");
    MessageBoxA(view_.BoxOwner(), error.Message(), "Error", MB_OK | MB_ICONSTOP);
    return false;
  }
  // Reached only when no step threw; RemoveAll itself stops at 80.
  Progress(100);
  Status("Ready.");
  return AskForRestart();
}

void TRemoval::RemoveAll() {
  const auto systemDir = SystemDirectory();
  const auto windowsDir = WindowsDirectory();

  Status("Updating registry ... ");
  RemoveRegistryEntries(build_);
  Progress(20);

  Status("Updating system.ini ... ");
  EraseDriverSections();
  Progress(40);

  Status("Updating control.ini ... ");
  DeleteControlPanelEntry();
  Progress(60);

  Status("Deleting common driver files ... ");
  DeleteCommonDriverFiles(build_, systemDir);

  Status("Deleting private driver files ... ");
  // Files that stayed lead to a note only, and the .inf step still runs.
  if (DeletePrivateDriverFiles(build_, systemDir, windowsDir) > 0) {
    MessageBoxA(view_.BoxOwner(), ERemoveError::CodeText(ERemoveError::DriverFiles), "Info",
                MB_OK | MB_ICONINFORMATION);
  }
  Progress(80);

  Status("Updating windows driver database ... ");
  RemoveDriverInfFiles(build_, windowsDir);
}

bool TRemoval::AskForRestart() {
  const std::string question = build_.Product + " components successfully removed.\r\n"
                               "It is necessary to restart windows. Do you want to do this now?";
  return MessageBoxA(view_.BoxOwner(), question, "Info", MB_YESNO | MB_ICONINFORMATION) == IDYES;
}
