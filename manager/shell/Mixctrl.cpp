#include "manager/shell/Mixctrl.h"

#include "forms/sysmenu.h"
#include "manager/controls/Formutil.h"
#include "manager/driverlink/DeviceMap.h"
#include "manager/driverlink/startup.h"
#include "manager/driverlink/tbmainf.h"
#include "manager/mixer/Ainp.h"
#include "manager/mixer/Aout.h"
#include "manager/settings/frmCfg.h"
#include "manager/shell/MixerBox.h"
#include "manager/shell/about.h"
#include "platform/user/msgbox.h"

TMixControlWnd* MixControlWnd = nullptr;
TfrmAnalogInp* frmAnalogInp = nullptr;
TfrmAnalogOut* frmAnalogOut = nullptr;
TdlgCfg* dlgCfg = nullptr;
int fixedHeight = 0;

namespace {

// The design client area; the frame around it is the window manager's.
constexpr int kClientWidth = 143;
constexpr int kClientHeight = 97;
constexpr int kLockedClientHeight = 96;
constexpr const char* kPlacementKey = "Tarn 8 Midi";
constexpr int kPersistedTags = -1;

void RaisedPanel(TPanel* panel, TAlign align) {
  panel->SetCaption("");
  panel->SetAlign(align);
  panel->SetBevelInner(bvRaised);
  panel->SetBevelOuter(bvLowered);
}

}  // namespace

TMixControlWnd::TMixControlWnd(TComponent* owner)
    : TForm(owner), placement_(this, kPlacementKey, kPersistedTags) {
  SetName("MixControlWnd");
  SetCaption("Tarn 8 Midi");
  SetFormStyle(fsMDIForm);
  SetBounds(0, 0, kClientWidth, kClientHeight);
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  Font()->SetName("Arial");
  Font()->SetHeight(-11);
  Font()->SetColor(clBlack);

  pnOnTop = new TPanel(this);
  pnOnTop->SetName("pnOnTop");
  RaisedPanel(pnOnTop, alBottom);
  pnOnTop->SetBounds(0, 70, 143, 27);
  pnOnTop->SetParent(this);

  pnChecks = new TPanel(this);
  pnChecks->SetName("pnChecks");
  RaisedPanel(pnChecks, alClient);
  pnChecks->SetBounds(0, 0, 143, 70);
  pnChecks->SetParent(this);

  chkAnalogInputs = AddCheckBox(pnChecks, "chkAnalogInputs", " Analog &Inputs", " Analog &Inputs", 4, 100, 17, -1);
  chkAnalogOutputs = AddCheckBox(pnChecks, "chkAnalogOutputs", " Analog &Outputs", " Analog &Outputs", 23, 100, 17, -1);
  chkSettings = AddCheckBox(pnChecks, "chkSettings", " &Einstellungen", " &Settings", 48, 97, 14, 0);
  chkStayOnTop = AddCheckBox(pnOnTop, "chkStayOnTop", " Immer im &Vordergrund", " Always On &Top", 6, 129, 17, -1);
  chkStayOnTop->OnClick = [this](TObject* s) { chkStayOnTopClick(s); };
  chkAnalogInputs->OnClick = [this](TObject* s) { chkAnalogInputsClick(s); };
  chkAnalogOutputs->OnClick = [this](TObject* s) { chkAnalogOutputsClick(s); };
  chkSettings->OnClick = [this](TObject* s) { chkSettingsClick(s); };

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnActivate = [this](TObject* s) { FormActiveChanged(s); };
  OnDeactivate = [this](TObject* s) { FormActiveChanged(s); };
  SetMessageHandler(WM_TRAY_NOTIFY, [this](TMessage& m) { TrayNotify(m); });
  SetMessageHandler(WM_WINDOW_CLOSED, [this](TMessage& m) { OwnedWindowClosed(m); });
  SetMessageHandler(WM_GETMINMAXINFO, [this](TMessage& m) { GetMinMaxInfo(m); });
  SetMessageHandler(WM_SYSCOMMAND, [this](TMessage& m) { SysCommand(m); });
}

TExtCheckBox* TMixControlWnd::AddCheckBox(TPanel* parent, const char* name, const char* german,
                                          const char* english, int top, int width, int height, int tag) {
  auto* box = new TExtCheckBox(this);
  box->SetName(name);
  box->SetCaptionGerman(german);
  box->SetCaptionEnglish(english);
  box->SetBounds(8, top, width, height);
  box->SetTag(tag);
  box->SetParent(parent);
  return box;
}

void TMixControlWnd::FormCreate(TObject*) {
  BuildDeviceMap();
  SetIcon(mixerIcon);
  if (deviceMap.cardsFound) {
    Application->OnActivate = [this](TObject* s) { FormActiveChanged(s); };
    Application->OnDeactivate = [this](TObject* s) { FormActiveChanged(s); };
  } else {
    MessageBoxA(Handle(), "Tarn 8 Midi Treiber konnte nicht geöffnet werden.", "Fehler", MB_OK | MB_ICONERROR);
    exitRequested = true;
  }
  fixedHeight = Height() - ClientHeight() + kLockedClientHeight;
  sizeLocked_ = true;
}

void TMixControlWnd::FormShow(TObject*) {
  if (!deviceMap.cardsFound) return;
  placement_.Load();
  AddSystemMenuInfo(GetSystemMenu(Handle(), FALSE), AboutBox);
}

void TMixControlWnd::FormClose(TObject*, TCloseAction&) {
  if (!deviceMap.cardsFound) return;
  placement_.Save();
  for (TExtCheckBox* box : {chkAnalogInputs, chkAnalogOutputs, chkSettings, chkStayOnTop}) box->SetChecked(false);
}

void TMixControlWnd::FormActiveChanged(TObject* sender) {
  if (MixControlWnd != nullptr) chkStayOnTopClick(sender);
}

void TMixControlWnd::chkStayOnTopClick(TObject*) {
  const bool onTop = chkStayOnTop->Checked();
  SetStayOnTop(this, onTop);
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* form = dynamic_cast<TForm*>(Components(i))) SetStayOnTop(form, onTop);
  }
}

void TMixControlWnd::chkAnalogInputsClick(TObject*) { MixerBoxClick(this, chkAnalogInputs, frmAnalogInp); }

void TMixControlWnd::chkAnalogOutputsClick(TObject*) { MixerBoxClick(this, chkAnalogOutputs, frmAnalogOut); }
// A failed "getconfig" leaves the settings closed without a word; clearing the box closes the
// dialog as Cancel does and destroys it.
void TMixControlWnd::chkSettingsClick(TObject*) {
  if (chkSettings->Checked() && dlgCfg == nullptr) {
    if (!ReadConfigBlock(configBlock)) {
      chkSettings->SetChecked(false);
      return;
    }
    dlgCfg = NewForm<TdlgCfg>(this, configBlock, 0, deviceMap.numCards);
    dlgCfg->Show();
  } else if (!chkSettings->Checked() && dlgCfg != nullptr) {
    CloseSettings();
  }
}

// The first card's dialog may have further cards open modally, with its ">>" handler still on the
// stack: then those end first, and the first card is freed only after them, no longer owned by
// this window (which may be destroyed meanwhile).
void TMixControlWnd::CloseSettings() {
  if (!dlgCfg->NextCardOpen()) {
    CloseAndFreeForm(dlgCfg);
    return;
  }
  TdlgCfg* busy = dlgCfg;
  dlgCfg = nullptr;
  RemoveComponent(busy);
  Application->InsertComponent(busy);
  busy->CloseWithNextCards();
}

// Clearing the box destroys the window that closed; a window already gone is nobody's.
void TMixControlWnd::OwnedWindowClosed(TMessage& message) {
  if (ClosedWindowIs(message.LParam, frmAnalogInp)) chkAnalogInputs->SetChecked(false);
  if (ClosedWindowIs(message.LParam, frmAnalogOut)) chkAnalogOutputs->SetChecked(false);
  if (ClosedWindowIs(message.LParam, dlgCfg)) chkSettings->SetChecked(false);
}

// The menu carries no entries for the boxes; a command that names one still toggles it, as the
// mixers' menus toggle theirs.
void TMixControlWnd::SysCommand(TMessage& message) {
  DefaultHandler(message);
  TComponent* object = SystemMenuObject(message.WParam);
  if (object == nullptr) return;
  if (object == AboutBox) {
    AboutBox->ShowModal();
    return;
  }
  for (TExtCheckBox* box : {chkAnalogInputs, chkAnalogOutputs, chkSettings}) {
    if (object == box) box->SetChecked(!box->Checked());
  }
}

void TMixControlWnd::TrayNotify(TMessage& message) {
  switch (message.LParam) {
    case WM_LBUTTONDBLCLK:
      SetWindowState(wsNormal);
      Show();
      break;
    case WM_RBUTTONDOWN:
      // Our desktops reach a tray program through its menu: the main window's "Open" / "Exit".
      if (frmMain != nullptr) frmMain->Perform(WM_WINDOW_CLOSED, 0, message.LParam);
      break;
    default:
      break;
  }
}

void TMixControlWnd::GetMinMaxInfo(TMessage& message) {
  if (!sizeLocked_ || message.LParam == 0) return;
  // The frame is known only once the window is shown, so the outer sizes are worked out anew.
  fixedHeight = Height() - ClientHeight() + kLockedClientHeight;
  const LONG width = Width() - ClientWidth() + kClientWidth;
  HoldWindowHeight(message, width, width, fixedHeight);
}
