// The hidden main window: the end of the session, device removal, and the tray menu.
#pragma once
#include "forms/forms.h"
#include "forms/menus.h"

class TfrmMain : public TForm {
 public:
  explicit TfrmMain(TComponent* owner);

  void OpenClick(TObject* sender);
  void ExitClick(TObject* sender);
  void FormCreate(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);

  // Tray mouse messages that reach the main window: the "Open" / "Exit" menu.
  void TrayMessage(TMessage& message);

 private:
  void DeviceChange(TMessage& message);
  void QueryEndSession(TMessage& message);
  void EndSession(TMessage& message);
  void ShowTrayMenu();

  TPopupMenu* trayMenu_ = nullptr;
};

extern TfrmMain* frmMain;
