/*
 * Builds the progress window and drives the removal from it. The first activation posts a message,
 * whose handler runs the whole removal inside that one call. The removal reports back through
 * ShowStatus and ShowProgress, and its answer about the restart is kept for reading after the
 * window has closed.
 */
#include "uninstaller/mainf.h"

#include "platform/user/user.h"

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(TComponent* owner, const TBuildValues& build) : TForm(owner), build_(build) {
  SetName("frmMain");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu | biMinimize);
  SetPosition(poScreenCenter);
  SetClientWidth(275);
  SetClientHeight(87);
  Font()->SetName("MS Sans Serif");
  Font()->SetSize(8);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Panel1->SetBevelInner(bvRaised);
  Panel1->SetBevelOuter(bvLowered);

  Label1 = new TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(Panel1);
  Label1->SetLeft(12);
  Label1->SetTop(12);
  Label1->SetCaption("Progress of deinstallation process:");

  ProgressBar = new TProgressBar(this);
  ProgressBar->SetName("ProgressBar");
  ProgressBar->SetParent(Panel1);
  ProgressBar->SetBounds(12, 32, 253, 16);
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(100);

  lbAction = new TLabel(this);
  lbAction->SetName("lbAction");
  lbAction->SetParent(Panel1);
  lbAction->SetAutoSize(false);
  lbAction->SetBounds(12, 56, 257, 17);

  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  OnActivate = [this](TObject* sender) { FormActivate(sender); };
  SetMessageHandler(WM_START_REMOVAL, [this](TMessage& message) { WMStartRemoval(message); });
}

void TfrmMain::FormCreate(TObject*) { SetCaption(build_.WindowCaption); }

// Activation happens again when a message box of the removal closes; the removal runs once.
void TfrmMain::FormActivate(TObject*) {
  if (removalPosted_) return;
  removalPosted_ = true;
  // Posted rather than called, so the activation handler returns before the removal starts.
  PostMessageA(Handle(), WM_START_REMOVAL, 0, 0);
}

void TfrmMain::WMStartRemoval(TMessage&) {
  try {
    restartRequested_ = TRemoval(build_, *this).Run();
  } catch (...) {
    // Closing comes before the rethrow, which leaves this handler; removalPosted_ stays true, so
    // no later activation would start another run.
    Close();
    throw;  // to the application's error box
  }
  Close();
}

void TfrmMain::ShowStatus(const std::string& status) {
  lbAction->SetCaption(status);
  // The removal occupies the handler, so waiting messages are handled here to let the new text be
  // painted meanwhile.
  Application->ProcessMessages();
}

void TfrmMain::ShowProgress(int percent) {
  ProgressBar->SetPosition(percent);
  Application->ProcessMessages();
}
