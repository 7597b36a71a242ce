// The driver settings dialog: one instance edits the configuration record of one card, on the
// pages "Audio" and "Midi". The control window opens the first card's dialog; ">>" walks to the
// next card in a modal dialog of its own.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "forms/comctrls.h"
#include "forms/extctrls.h"
#include "forms/forms.h"
#include "forms/stdctrls.h"
#include "manager/controls/Class_b.h"
#include "manager/settings/CfgBinding.h"
#include "manager/settings/ConfigRecord.h"

class TdlgCfg : public TForm {
 public:
  TdlgCfg(TComponent* owner, ConfigBlock& block, int cardIndex, int cardCount);

  // The frame.
  TPageControl* pgMain;
  TTabSheet* tabAudio;
  TTabSheet* tabMidi;
  TExtButton* btnNext;
  TExtButton* btnAbout;
  TExtButton* btnCancel;
  TExtButton* btnApply;
  TExtButton* btnOk;

  // The page "Audio".
  TExtGroupBox* grpSync;
  TExtRadioButton* btnMaster;
  TExtRadioButton* btnSlave;
  TExtRadioButton* btnAutonom;
  TExtCheckBox* chkSyncPlay;
  TExtCheckBox* chkSyncRec;
  TExtCheckBox* chkSyncGroup;
  TExtGroupBox* grpDsnd;
  TExtRadioButton* btnAutoLatency;
  TExtRadioButton* btnManLatency;
  TLabel* lbMs;
  TLabel* lbMsLabel;
  TTrackBar* barLatency;
  std::vector<TLabel*> latencyTickLabels;  // lb1ms .. lb100ms
  TExtCheckBox* chkWriteIsPlayCursor;
  TExtCheckBox* chkRestricted;
  TComboBox* boxRestrictedRes;
  TLabel* lbstereo;
  TComboBox* boxRestrictedRate;
  TExtCheckBox* chkRestrictedDev;
  TComboBox* boxDevices;
  TExtGroupBox* grpGsif;
  TTrackBar* tckKerning;
  TTrackBar* tckPreload;
  TExtGroupBox* grpCommon;
  TExtCheckBox* chkNoMsgRate;

  // The page "Midi".
  TExtGroupBox* grpMidiFilter;
  TComboBox* lstDevice;
  TExtCheckBox* chkOptStream;
  TExtCheckBox* chkFiltersON;
  TExtGroupBox* grpCommands;
  TPageControl* pgFilterView;
  TTabSheet* tabCmdView;
  TTabSheet* tabChnView;
  TTabSheet* tabMatrixView;
  TComboBox* lstCommand;
  std::array<TExtCheckBox*, 16> chnBoxes;  // command view, tag = channel bit
  TExtButton* btnSetAll;
  TExtButton* btnClearAll;
  TComboBox* lstChannel;
  std::array<TExtCheckBox*, 7> cmdBoxes;  // channel view, tag = command in the dialog's order
  std::array<TPanel*, 7> matrixRows;      // tag = command; each holds 16 boxes, tag = channel bit
  TExtGroupBox* grpSysData;
  std::vector<TExtCheckBox*> sysBoxes;  // tag = bit of SysDataMask

  // The record this dialog edits, and the block of all cards it came from (not owned).
  ConfigRecord workRecord;
  ConfigBlock& sharedBlock;
  std::uint8_t cardIndex;
  std::uint8_t cardCount;
  bool okPressed = false;

  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void btnOkClick(TObject* sender);
  void btnCancelClick(TObject* sender);
  void btnApplyClick(TObject* sender);
  void btnNextClick(TObject* sender);
  void btnAboutClick(TObject* sender);
  // Writes this card's record to the driver when anything changed; false when the driver does
  // not take it now (the user has been told).
  bool ApplySettings();
  // Whether ">>" has a further card's dialog open (modally, so this one's handler is still running).
  bool NextCardOpen() const { return nextCard_ != nullptr; }
  // Closes this dialog and the further cards' dialogs as Cancel does; the further ones end once
  // the message that is being handled is done, the innermost first, and this one is then
  // destroyed when its ">>" handler has finished.
  void CloseWithNextCards();

  void lstDeviceChange(TObject* sender);
  void lstCommandChange(TObject* sender);
  void lstChannelChange(TObject* sender);
  void pgFilterViewChange(TObject* sender);
  void btnSetAllClick(TObject* sender);
  void btnClearAllClick(TObject* sender);

 private:
  // Both pages and the frame's controls, as the form has them.
  void BuildFrame();
  void BuildAudioPage();
  void BuildSyncGroup();
  void BuildDirectSoundGroup();
  void BuildGigaSamplerGroup();
  void BuildMidiPage();
  void BuildCommandView();
  void BuildChannelView();
  void BuildMatrixView();
  void BuildSystemGroup();
  // Each page's controls and the record's fields they change.
  void BindAudioPage();
  void BindMidiPage();
  // A check box bound to a flag of the card's record or of the selected port's filters; then
  // runs after the flag is stored.
  TCfgAction Flag(TCheckBox* box, std::int32_t ConfigRecord::*field, std::function<void()> then = {});
  TCfgAction PortFlag(TCheckBox* box, std::int32_t MidiFilterRecord::*field, std::function<void()> then = {});
  // A check box bound to one bit of a mask that mask() finds when the box changes.
  static TCfgAction MaskBit(TCheckBox* box, std::function<WORD&()> mask, std::function<int()> bit);

  void LoadAudioPage();
  // A user's change: Apply becomes possible.
  void SettingChanged();
  void ChooseMode(bool master, bool active);
  bool ChooseLatency(TRadioButton* choice);
  void EnableRestrictedFormat(bool restricted);
  // The GigaSampler bars keep Kerning <= Preload - 2: the other bar follows the moved one.
  void KeepGigaSamplerOrder(TTrackBar* moved);
  void SetMode(bool master, bool active);
  void ApplyModeRule();
  void ApplyGroupRule();
  void ApplyLatencyEnableRule();
  void UpdateRestrictedRate();
  void UpdateRestrictedRes();
  void SendGigaSampler();

  MidiFilterRecord& Port();
  WORD& CommandMask(int command);
  int SelectedCommand() const;
  int SelectedChannel() const;
  void RefreshCommandView();
  void RefreshChannelView();
  void RefreshMatrix();
  void ApplyFilterEnableRule();
  // "An" and "Aus": every channel of the selected command on or off.
  void SetAllChannels(bool on);
  // The window that learns of a completed close: the control window, above the card dialogs.
  TForm* ControlWindow() const;

  // The controls' events, ignored while the dialog fills its controls.
  TCfgBindings bindings_{[this] { SettingChanged(); }};
  TdlgCfg* nextCard_ = nullptr;
  bool releaseAfterNextCards_ = false;
};

// The word of CommandMask for a command in the dialog's order (note on first).
inline constexpr std::array<int, 7> CommandWordIndex = {1, 0, 2, 5, 3, 4, 6};
