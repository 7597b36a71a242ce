/*
 * Routes window messages and form events, bound in the constructor, to a few methods that open or
 * close the mixer control window and raise exitRequested. Closing this form, the menu's Exit entry
 * and an ending session share ExitClick; a leaving card takes its own path in DeviceChange,
 * because there the control window is freed as well as closed. The tray menu is built anew for
 * each showing and freed on a later left or right press.
 */
#include "manager/driverlink/tbmainf.h"

#include "forms/cursor.h"
#include "manager/driverlink/DeviceRemoval.h"
#include "manager/driverlink/startup.h"
#include "manager/shell/Mixctrl.h"

TfrmMain* frmMain = nullptr;

TfrmMain::TfrmMain(TComponent* owner) : TForm(owner) {
  SetName("frmMain");
  SetCaption("frmMain");
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  SetMessageHandler(WM_WINDOW_CLOSED, [this](TMessage& m) { TrayMessage(m); });
  SetMessageHandler(WM_DEVICECHANGE, [this](TMessage& m) { DeviceChange(m); });
  SetMessageHandler(WM_ENDSESSION, [this](TMessage& m) { EndSession(m); });
  SetMessageHandler(WM_QUERYENDSESSION, [this](TMessage& m) { QueryEndSession(m); });
}

void TfrmMain::FormCreate(TObject*) {}

void TfrmMain::FormClose(TObject* sender, TCloseAction&) { ExitClick(sender); }

void TfrmMain::OpenClick(TObject*) {
  if (MixControlWnd == nullptr) Application->CreateForm(MixControlWnd);
  MixControlWnd->SetWindowState(wsNormal);
  MixControlWnd->Show();
}

void TfrmMain::ExitClick(TObject*) {
  if (MixControlWnd != nullptr) MixControlWnd->Close();
  exitRequested = true;
}

void TfrmMain::TrayMessage(TMessage& message) {
  switch (message.LParam) {
    case WM_LBUTTONDOWN:
      FreeAndNil(trayMenu_);
      break;
    case WM_LBUTTONDBLCLK:
      OpenClick(this);
      break;
    case WM_RBUTTONDOWN: {
      // A menu that is open goes away; one that was closed by a choice is made anew.
      const bool wasOpen = trayMenu_ != nullptr && trayMenu_->IsOpen();
      // wasOpen has to be read before this, since freeing the menu loses the answer.
      FreeAndNil(trayMenu_);
      if (!wasOpen) ShowTrayMenu();
      break;
    }
    default:
      break;
  }
}

void TfrmMain::ShowTrayMenu() {
  trayMenu_ = new TPopupMenu(this);
  const struct {
    const char* caption;
    void (TfrmMain::*click)(TObject*);
  } items[] = {{"Open", &TfrmMain::OpenClick}, {"-", nullptr}, {"Exit", &TfrmMain::ExitClick}};
  for (const auto& entry : items) {
    auto* item = new TMenuItem(trayMenu_);
    item->SetCaption(entry.caption);
    if (entry.click) {
      // The handler runs after entry and the items array are gone, so it captures this copy by
      // value.
      const auto click = entry.click;
      item->OnClick = [this, click](TObject* s) { (this->*click)(s); };
    }
    trayMenu_->Items()->Add(item);
  }
  POINT at{};
  GetCursorPos(&at);
  trayMenu_->Popup(at.x, at.y);
}

void TfrmMain::DeviceChange(TMessage& message) {
  const DeviceRemovalAnswer answer = HandleDeviceRemoval(message.WParam, message.LParam);
  if (answer.cardLeaving) {
    if (MixControlWnd != nullptr) {
      MixControlWnd->Close();
      // The pointer goes back to nullptr here, which OpenClick and ExitClick test before using the
      // window.
      FreeAndNil(MixControlWnd);
    }
    exitRequested = true;
  }
  message.Result = answer.result;
}

void TfrmMain::QueryEndSession(TMessage& message) { message.Result = 1; }

void TfrmMain::EndSession(TMessage& message) {
  // WParam is zero when the session is not ending after all, and then the program keeps running.
  if (message.WParam != 0) ExitClick(this);
  message.Result = 0;
}
