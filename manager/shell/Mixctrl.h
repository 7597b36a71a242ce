// The control window reached from the tray icon: its boxes open and close the mixer windows and
// the settings dialog and keep the windows on top. It builds the device map when it is created.
#pragma once
#include "forms/extctrls.h"
#include "forms/forms.h"
#include "manager/controls/Class_b.h"
#include "manager/controls/FormutilPlacement.h"
#include "manager/settings/ConfigRecord.h"

class TfrmAnalogInp;
class TfrmAnalogOut;
class TdlgCfg;

class TMixControlWnd : public TForm {
 public:
  explicit TMixControlWnd(TComponent* owner);

  TPanel* pnChecks;
  TExtCheckBox* chkAnalogInputs;
  TExtCheckBox* chkAnalogOutputs;
  TExtCheckBox* chkSettings;
  TPanel* pnOnTop;
  TExtCheckBox* chkStayOnTop;

  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void FormActiveChanged(TObject* sender);
  void chkStayOnTopClick(TObject* sender);
  void chkAnalogInputsClick(TObject* sender);
  void chkAnalogOutputsClick(TObject* sender);
  void chkSettingsClick(TObject* sender);

  // The driver configuration of all cards, read each time the settings are opened; the settings
  // dialogs edit it.
  ConfigBlock configBlock{};

 private:
  void TrayNotify(TMessage& message);
  void OwnedWindowClosed(TMessage& message);
  void GetMinMaxInfo(TMessage& message);
  void SysCommand(TMessage& message);
  void CloseSettings();
  TExtCheckBox* AddCheckBox(TPanel* parent, const char* name, const char* german, const char* english,
                            int top, int width, int height, int tag);

  bool sizeLocked_ = false;
  TStoredPlacement placement_;
};

extern TMixControlWnd* MixControlWnd;
// The input mixer while chkAnalogInputs is checked, else null.
extern TfrmAnalogInp* frmAnalogInp;
// The output mixer while chkAnalogOutputs is checked, else null.
extern TfrmAnalogOut* frmAnalogOut;
// The first card's settings dialog while chkSettings is checked, else null.
extern TdlgCfg* dlgCfg;
// The outer height at which the control window is held.
extern int fixedHeight;
