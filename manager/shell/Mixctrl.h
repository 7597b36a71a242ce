// The control window reached from the tray icon: its boxes open and close the mixer windows and
// the settings dialog and keep the windows on top. It builds the device map when it is created.
#pragma once
#include "forms/extctrls.h"
#include "forms/forms.h"
#include "manager/controls/Class_b.h"
#include "manager/controls/FormutilPlacement.h"

class TfrmAnalogInp;
class TfrmAnalogOut;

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

 private:
  void TrayNotify(TMessage& message);
  void OwnedWindowClosed(TMessage& message);
  void GetMinMaxInfo(TMessage& message);
  void SysCommand(TMessage& message);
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
// The outer height at which the control window is held.
extern int fixedHeight;
