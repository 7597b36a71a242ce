/*
 * Builds one card's settings dialog and carries its edits to the driver. The constructor copies
 * the card's record out of the shared block, creates the controls and fills them; from then on
 * edits go to the copy. OK, Cancel and the window's own close all run through FormClose, while
 * Apply calls ApplySettings directly. ApplySettings asks the driver first, then copies the record
 * back and writes the whole block. Further cards open as nested modal dialogs, each owned by the
 * one before and linked through nextCard_.
 */
#include "manager/settings/frmCfg.h"

#include <cstring>
#include <string>

#include "manager/controls/Formutil.h"
#include "manager/driverlink/StatusTexts.h"
#include "manager/settings/CfgControls.h"
#include "manager/shell/about.h"
#include "platform/user/messages.h"
#include "platform/user/msgbox.h"
#include "platform/user/user.h"

namespace {

constexpr int kClientWidth = 449;
constexpr int kClientHeight = 512;
constexpr const char* kPlacementKey = "Tarn 8 Midi";
constexpr int kPersistedTags = -1;
// The next card's dialog opens this far right and below the current one.
constexpr int kNextCardOffset = 24;

constexpr const char* kRestartNotice =
    "Sie müssen Windows neu starten, damit die Änderungen zu den verfügbaren DirectSound-Geräten "
    "übernommen werden.";
constexpr const char* kNotNowText =
    "Die Einstellungen des Tarn 8 Midi Treibers können derzeit nicht geändert werden.\r\n"
    "Beenden Sie erst alle Anwendungen, welche die Tarn 8 Midi verwenden.";

// A changed index counts even when the limit is off in both records.
bool DeviceLimitDiffers(const ConfigRecord& a, const ConfigRecord& b) {
  return FlagOn(a.RestrictedDev) != FlagOn(b.RestrictedDev) || a.RestrictedDevIndex != b.RestrictedDevIndex;
}

}  // namespace

TdlgCfg::TdlgCfg(TComponent* owner, ConfigBlock& block, int index, int count)
    : TForm(owner),
      sharedBlock(block),
      cardIndex(static_cast<std::uint8_t>(index)),
      cardCount(static_cast<std::uint8_t>(count)) {
  // Working on a copy lets Cancel drop the edits simply by never copying them back.
  std::memcpy(&workRecord, &sharedBlock.Records[cardIndex], sizeof workRecord);
  SetName("dlgCfg");
  SetCaption("Tarn 8 Midi Einstellungen Karte #" + std::to_string(cardIndex + 1));
  SetBorderStyle(bsDialog);
  SetBorderIcons(biSystemMenu);
  // Only the first card is centred; later ones keep the offset position that btnNextClick gives
  // them.
  SetPosition(cardIndex == 0 ? poScreenCenter : poDesigned);
  SetBounds(0, 0, kClientWidth, kClientHeight);
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  BuildFrame();
  BuildAudioPage();
  BuildMidiPage();

  // The index counts from 0: with two cards, index 1 gives 1 + 1 == 2, so the last card has no
  // next one.
  if (cardIndex + 1 == cardCount) btnNext->SetEnabled(false);
  {
    // Held until the end of this block, so that filling the controls does not pass for a user's
    // change.
    auto filling = bindings_.Hold();
    LoadAudioPage();
    lstDevice->SetItemIndex(0);
    lstCommand->SetItemIndex(0);
    lstChannel->SetItemIndex(0);
  }
  // The enabled state of Apply doubles as the "something changed" mark that ApplySettings tests,
  // so it must start out cleared.
  btnApply->SetEnabled(false);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

void TdlgCfg::BuildFrame() {
  pgMain = new TPageControl(this);
  pgMain->SetName("pgMain");
  pgMain->SetBounds(5, 4, 440, 475);
  pgMain->SetTag(kPersistedTags);
  pgMain->SetParent(this);
  tabAudio = cfgctl::Sheet(this, pgMain, "tabAudio", "Audio");
  tabMidi = cfgctl::Sheet(this, pgMain, "tabMidi", "Midi");
  pgMain->SetActivePage(tabAudio);

  btnNext = cfgctl::Button(this, this, "btnNext", ">>", ">>", {5, 484, 73, 25});
  btnAbout = cfgctl::Button(this, this, "btnAbout", "&Info", "&Info", {96, 484, 73, 25});
  btnCancel = cfgctl::Button(this, this, "btnCancel", "&Abbruch", "&Cancel", {187, 484, 73, 25});
  btnApply = cfgctl::Button(this, this, "btnApply", "Ü&bernehmen", "&Apply", {278, 484, 73, 25});
  btnOk = cfgctl::Button(this, this, "btnOk", "&Ok", "&Ok", {369, 484, 73, 25});
  btnCancel->SetCancel(true);
  btnOk->SetDefault(true);
  btnNext->OnClick = [this](TObject* s) { btnNextClick(s); };
  btnAbout->OnClick = [this](TObject* s) { btnAboutClick(s); };
  btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };
  btnApply->OnClick = [this](TObject* s) { btnApplyClick(s); };
  btnOk->OnClick = [this](TObject* s) { btnOkClick(s); };
}

void TdlgCfg::SettingChanged() { btnApply->SetEnabled(true); }

void TdlgCfg::FormShow(TObject*) {
  LoadFormPlacement(this, kPlacementKey, "", kPersistedTags, false);
  // The page always edits a port, a command and a channel: a stored choice the lists do not have
  // names none, and falls back to the first entry, which is then shown and stored.
  for (TComboBox* list : {lstDevice, lstCommand, lstChannel}) {
    if (list->ItemIndex() < 0) list->SetItemIndex(0);
  }
  lstDeviceChange(lstDevice);
}

void TdlgCfg::FormClose(TObject*, TCloseAction& action) {
  SaveFormPlacementOrTell(this, kPlacementKey, "", kPersistedTags, true);
  bool success = true;
  if (okPressed) {
    success = ApplySettings();
    // Reset even after a refusal, or a later Cancel would try to apply the settings again.
    okPressed = false;
  }
  if (!success) {
    action = caNone;
    return;
  }
  if (TForm* control = ControlWindow()) {
    // Posted rather than sent, because the control window answers by closing and freeing the first
    // card's dialog, which is still inside its close handler here. A further card's handle does
    // not match dlgCfg and is ignored there.
    PostMessageA(control->Handle(), WM_WINDOW_CLOSED, 0, static_cast<LPARAM>(Handle()));
  }
}

// Climbs the chain of owners: card 3 belongs to card 2, card 2 to card 1, and card 1 to the
// control window. The result is null when the chain ends at something that is not a form.
TForm* TdlgCfg::ControlWindow() const {
  TComponent* owner = Owner();
  while (auto* dialog = dynamic_cast<TdlgCfg*>(owner)) owner = dialog->Owner();
  return dynamic_cast<TForm*>(owner);
}

void TdlgCfg::btnOkClick(TObject*) {
  okPressed = true;
  Close();
}

void TdlgCfg::btnCancelClick(TObject*) { Close(); }

void TdlgCfg::btnApplyClick(TObject*) {
  // After a refusal the button stays enabled, so the user can try again.
  if (ApplySettings()) btnApply->SetEnabled(false);
}

void TdlgCfg::btnNextClick(TObject*) {
  auto* next = NewForm<TdlgCfg>(this, sharedBlock, cardIndex + 1, cardCount);
  next->SetBounds(Left() + kNextCardOffset, Top() + kNextCardOffset, next->Width(), next->Height());
  // Set before the modal loop starts, since NextCardOpen and CloseWithNextCards are called while
  // ShowModal is still running.
  nextCard_ = next;
  try {
    next->ShowModal();
  } catch (...) {
    nextCard_ = nullptr;
    next->Free();
    throw;
  }
  nextCard_ = nullptr;
  next->Free();
  // This handler still runs on the object, so the destruction is left to Release instead of an
  // immediate Free.
  if (releaseAfterNextCards_) Release();
}

void TdlgCfg::CloseWithNextCards() {
  // Only the card this is called on gets the release flag; each further one is freed by the
  // btnNextClick that opened it.
  for (TdlgCfg* card = nextCard_; card != nullptr; card = card->nextCard_) card->Close();
  Close();
  releaseAfterNextCards_ = true;
}

void TdlgCfg::btnAboutClick(TObject*) {
  if (AboutBox != nullptr) AboutBox->ShowModal();
}

bool TdlgCfg::ApplySettings() {
  if (!btnApply->Enabled()) return true;
  workRecord.SyncPlay = FlagValue(chkSyncPlay->Checked());
  workRecord.SyncRec = FlagValue(chkSyncRec->Checked());
  workRecord.SyncGroup = FlagValue(chkSyncGroup->Checked());
  ConfigRecord& shared = sharedBlock.Records[cardIndex];
  // Has to come before the copy below, after which both records would be equal.
  if (DeviceLimitDiffers(workRecord, shared)) {
    MessageBoxA(Handle(), kRestartNotice, "Tarn 8 Midi Info", MB_OK | MB_ICONINFORMATION);
  }
  workRecord.Kerning = tckKerning->Position();
  workRecord.Preload = tckPreload->Position();
  bool accepted = false;
  bool answered = QueryReconfigurable(accepted);
  if (answered && accepted) {
    std::memcpy(&shared, &workRecord, sizeof shared);
    if (WriteConfigBlock(sharedBlock)) return true;
    // A failed write is reported with the text for a driver that did not answer, not as a card in
    // use.
    answered = false;
  }
  // Only the card's own refusal means that programs use it.
  MessageBoxA(Handle(), answered ? kNotNowText : kDriverNotAnsweredText, "Fehler", MB_OK | MB_ICONERROR);
  return false;
}
