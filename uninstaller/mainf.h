// The progress window: shown once, it runs the removal and closes itself.
#pragma once
#include "forms/comctrls.h"
#include "forms/extctrls.h"
#include "forms/forms.h"
#include "forms/stdctrls.h"
#include "uninstaller/glob.h"
#include "uninstaller/removal.h"

// Posted by the window to itself once it is shown: run the removal.
inline constexpr UINT WM_START_REMOVAL = WM_USER + 1;

class TfrmMain : public TForm, private TRemovalView {
 public:
  TfrmMain(TComponent* owner, const TBuildValues& build);

  TPanel* Panel1;
  TLabel* Label1;
  TProgressBar* ProgressBar;
  TLabel* lbAction;

  // Whether the user accepted the restart at the end of the removal.
  bool RestartRequested() const { return restartRequested_; }

 private:
  void FormCreate(TObject* sender);
  void FormActivate(TObject* sender);
  // WM_START_REMOVAL: runs the removal, then closes the window, whatever happened.
  void WMStartRemoval(TMessage& message);

  void ShowStatus(const std::string& status) override;
  void ShowProgress(int percent) override;
  HWND BoxOwner() override { return Handle(); }

  const TBuildValues& build_;
  bool removalPosted_ = false;
  bool restartRequested_ = false;
};

extern TfrmMain* frmMain;
