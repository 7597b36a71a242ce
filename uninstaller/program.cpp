#include "uninstaller/program.h"

#include "forms/forms.h"
#include "uninstaller/mainf.h"
#include "uninstaller/startup.h"

int RunUninstaller(const TBuildValues& build) {
  Application->Initialize();
  Application->SetTitle(build.ApplicationTitle);
  if (!ConfirmRemoval(build)) return 0;
  if (!DeleteDriverModule(build)) return 1;
  Application->CreateForm(frmMain, build);
  // Shown, the window takes the focus as on Windows, with or without a window
  // manager to hand it over; its activation starts the removal.
  frmMain->Show();
  frmMain->Activate();
  Application->Run();
  const bool restart = frmMain->RestartRequested();
  FreeAndNil(frmMain);
  if (restart) RestartWindows();
  return 0;
}
