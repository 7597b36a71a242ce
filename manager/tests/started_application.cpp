/*
 * Takes down the manager's global windows after a test: each is freed only if it exists and its
 * pointer is then nulled, so a second call skips it.
 */
#include "manager/tests/started_application.h"

#include "manager/shell/Mixctrl.h"
#include "manager/shell/about.h"

namespace mgrtest {

void FreeManagerWindows() {
  if (MixControlWnd != nullptr) {
    for (TCheckBox* box : {MixControlWnd->chkAnalogInputs, MixControlWnd->chkAnalogOutputs, MixControlWnd->chkSettings}) {
      box->SetChecked(false);
    }
    MixControlWnd->Free();
    MixControlWnd = nullptr;
  }
  if (AboutBox != nullptr) {
    AboutBox->Free();
    AboutBox = nullptr;
  }
  Application->ResetState();
  Application->ProcessMessages();
}

}  // namespace mgrtest
