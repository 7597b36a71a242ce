// The page "Midi": the three views of the command filters agree through the record, the port
// switches and the system boxes write their own bits only, and the filter switch enables
// everything inside the two filter groups.
#include <gtest/gtest.h>

#include "forms/inifiles/Registry.h"
#include "manager/tests/settings_fixture.h"

namespace {

// Finds a box by its exact caption, so the "&" of the access key belongs to the text: "Sto&p"
// matches, "Stop" gives null.
TExtCheckBox* SysBox(TdlgCfg* dialog, const char* caption) {
  for (TExtCheckBox* box : dialog->sysBoxes) {
    if (box->Caption() == caption) return box;
  }
  return nullptr;
}

// Finds a matrix box by its row and its Tag, which holds the channel counted from 0. The command
// is the row's place in the dialog, not the index of the record's word.
TCheckBox* MatrixBox(TdlgCfg* dialog, int command, int channel) {
  TPanel* row = dialog->matrixRows[command];
  for (int i = 0; i < row->ControlCount(); ++i) {
    auto* box = dynamic_cast<TCheckBox*>(row->Controls(i));
    if (box && box->Tag() == channel) return box;
  }
  return nullptr;
}

// Opens card 1's dialog on a block whose ports start out alike. A test puts stored values into
// block before Open and reads the user's edits through Port afterwards. One that frees the dialog
// itself sets dialog_ to null, or TearDown would free it a second time.
class MidiPageTest : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    // Stream optimising off, filters on and no bits set; with the filters on, the boxes inside the
    // groups are enabled.
    for (auto& port : block.Records[0].Midi) port = MidiFilterRecord{0, -1, {}, 0};
  }
  TdlgCfg* Open() {
    dialog_ = MakeDialog(0);
    // Called directly, so the controls are filled without the dialog being shown.
    dialog_->FormShow(dialog_);
    return dialog_;
  }
  void TearDown() override {
    // Goes first, because the base class frees the control window, which owns the dialog.
    if (dialog_) dialog_->Free();
    SettingsTest::TearDown();
  }
  // The dialog's working copy, where edits arrive at once, without Apply.
  MidiFilterRecord& Port(int port) { return dialog_->workRecord.Midi[port]; }
  TdlgCfg* dialog_ = nullptr;
};

TEST_F(MidiPageTest, TheThreeViewsShowWhatAnyOfThemSet) {
  struct Case {
    const char* name;
    std::function<void(TdlgCfg*)> user;
    // The word is the index in CommandMask and differs from the command's place in the lists:
    // "Note on" is entry 0 but word 1, "Note off" entry 1 but word 0. The mask is 1 shifted by the
    // channel, so channel index 15 gives 0x8000.
    int word;
    WORD mask;
    int command, channel;  // in the dialog's order; channel from 0
  } cases[] = {
      {"Kan. 3 of Note on", [](TdlgCfg* d) {
         d->lstCommand->UserSelect(0);
         d->chnBoxes[2]->SetChecked(true);
       }, 1, 0x0004, 0, 2},
      {"Note off of Kanal 16", [](TdlgCfg* d) {
         d->lstChannel->UserSelect(15);
         d->cmdBoxes[1]->SetChecked(true);
       }, 0, 0x8000, 1, 15},
      {"matrix: Channel Aftertouch on channel 5", [](TdlgCfg* d) { MatrixBox(d, 3, 4)->SetChecked(true); }, 5, 0x0010,
       3, 4},
      {"matrix: Mode change on channel 1", [](TdlgCfg* d) { MatrixBox(d, 4, 0)->SetChecked(true); }, 3, 0x0001, 4, 0},
  };
  // A new dialog for each case, so the bits of the case before are gone and every other word must
  // be 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    c.user(dialog_);
    for (int word = 0; word < 7; ++word) EXPECT_EQ(Port(0).CommandMask[word], word == c.word ? c.mask : 0) << word;
    EXPECT_TRUE(dialog_->btnApply->Enabled());
    // Each view, shown, agrees.
    dialog_->lstCommand->UserSelect(c.command);
    EXPECT_TRUE(dialog_->chnBoxes[c.channel]->Checked());
    dialog_->lstChannel->UserSelect(c.channel);
    EXPECT_TRUE(dialog_->cmdBoxes[c.command]->Checked());
    for (int page = 0; page < 3; ++page) dialog_->pgFilterView->UserSelect(page);
    EXPECT_TRUE(MatrixBox(dialog_, c.command, c.channel)->Checked());
    // The neighbour must stay clear; the remainder takes channel index 15 round to 0.
    EXPECT_FALSE(MatrixBox(dialog_, c.command, (c.channel + 1) % 16)->Checked());
    dialog_->Free();
    dialog_ = nullptr;
  }
}

TEST_F(MidiPageTest, OnAndOffSetTheWholeCommandAndEnableApplyOnlyWhenABitChanged) {
  block.Records[0].Midi[0].CommandMask[6] = 0xFFFF;
  // A second command with a mixed pattern, which shows at the end that the buttons touch the
  // selected command only.
  block.Records[0].Midi[0].CommandMask[2] = 0x1234;
  Open();
  dialog_->lstCommand->UserSelect(6);  // Pitch Wheel Control
  // The mask is 0xFFFF already, so this writes the same value and must not count as a change.
  dialog_->btnSetAllClick(dialog_->btnSetAll);
  EXPECT_FALSE(dialog_->btnApply->Enabled()) << "all were on already";
  dialog_->btnClearAllClick(dialog_->btnClearAll);
  EXPECT_EQ(Port(0).CommandMask[6], 0);
  EXPECT_TRUE(dialog_->btnApply->Enabled());
  for (TCheckBox* box : dialog_->chnBoxes) EXPECT_FALSE(box->Checked());
  dialog_->btnSetAllClick(dialog_->btnSetAll);
  EXPECT_EQ(Port(0).CommandMask[6], 0xFFFF);
  for (TCheckBox* box : dialog_->chnBoxes) EXPECT_TRUE(box->Checked());
  EXPECT_EQ(Port(0).CommandMask[2], 0x1234);
  EXPECT_EQ(Port(0).CommandMask[0], 0);
}

TEST_F(MidiPageTest, SystemBoxesSetTheirOwnBitsAndLeaveTheOthers) {
  // Bits 4, 5, 8, 12 and 15. None of the bits tested below is among them, so ticking "Time Cloc&k"
  // must give 0x91B0 and clearing it 0x9130 again.
  block.Records[0].Midi[0].SysDataMask = 0x9130;  // bits without a box
  Open();
  ASSERT_EQ(dialog_->sysBoxes.size(), 11u);
  struct Case {
    const char* caption;
    WORD bit;
  } cases[] = {{"Time Cloc&k", 0x0080}, {"&Start", 0x0200}, {"S&ystem Reset", 0x4000}, {"System E&xclusive", 0x0001}};
  for (const auto& c : cases) {
    TExtCheckBox* box = SysBox(dialog_, c.caption);
    ASSERT_NE(box, nullptr) << c.caption;
    box->SetChecked(true);
    EXPECT_EQ(Port(0).SysDataMask, 0x9130 | c.bit) << c.caption;
    box->SetChecked(false);
    EXPECT_EQ(Port(0).SysDataMask, 0x9130) << c.caption;
  }
}

TEST_F(MidiPageTest, StreamOptimisingIsForOutputsOnly) {
  block.Records[0].Midi[mpOut2].OptStream = -1;
  block.Records[0].Midi[mpIn1].OptStream = -1;  // as stored, never shown
  Open();
  struct Case {
    int port;
    bool ticked, enabled;
  } cases[] = {{mpOut1, false, true}, {mpOut2, true, true}, {mpIn1, false, false}, {mpIn2, false, false}};
  // Goes from a ticked output to the inputs, so the dialog has to clear and disable the box
  // itself.
  for (const auto& c : cases) {
    dialog_->lstDevice->UserSelect(c.port);
    EXPECT_EQ(dialog_->chkOptStream->Checked(), c.ticked) << c.port;
    EXPECT_EQ(dialog_->chkOptStream->Enabled(), c.enabled) << c.port;
  }
  // The box was shown unticked for this port, but that was the dialog's own write: the stored -1
  // stays and Apply stays disabled.
  EXPECT_EQ(Port(mpIn1).OptStream, -1);
  EXPECT_FALSE(dialog_->btnApply->Enabled());
  dialog_->lstDevice->UserSelect(mpOut1);
  dialog_->chkOptStream->SetChecked(true);
  EXPECT_EQ(Port(mpOut1).OptStream, -1);
}

TEST_F(MidiPageTest, AStoredChoiceTheListsDoNotHaveFallsBackToTheFirstEntryAndIsStoredSo) {
  // The view state is kept under the dialog's caption, so this has to match card 1's exactly.
  const std::string section = "Tarn 8 Midi Einstellungen Karte #1";
  // Only this port has it on, so a ticked box below shows that the fallback also loaded the port's
  // record and did not just move the list.
  block.Records[0].Midi[mpOut1].OptStream = -1;
  struct Case {
    const char* what;
    // Channel 16 in the last case is the first index past the 16 entries, 0 to 15.
    int device, command, channel;
  } cases[] = {{"past the end", 9, 99, 99}, {"none", -1, -1, -1}, {"all ones", -1, 0x7FFFFFFF, 16}};
  for (const auto& c : cases) {
    TRegIniFile stored("software\\Veltra\\Tarn 8 Midi");
    stored.WriteInteger(section, "lstDevice", c.device);
    stored.WriteInteger(section, "lstCommand", c.command);
    stored.WriteInteger(section, "lstChannel", c.channel);
    Open();
    EXPECT_EQ(dialog_->lstDevice->ItemIndex(), mpOut1) << c.what;
    EXPECT_EQ(dialog_->lstCommand->ItemIndex(), 0) << c.what;
    EXPECT_EQ(dialog_->lstChannel->ItemIndex(), 0) << c.what;
    EXPECT_TRUE(dialog_->chkOptStream->Checked()) << c.what << ": Midi Out 1 optimises its stream";
    EXPECT_TRUE(dialog_->chkOptStream->Enabled()) << c.what;
    TCloseAction action = caHide;
    // Closing stores the current choices, so the unusable numbers are replaced by the entries
    // really shown.
    dialog_->FormClose(dialog_, action);
    for (const char* list : {"lstDevice", "lstCommand", "lstChannel"}) {
      // The default -7 can be told from a stored 0, so a value that was never written would fail
      // here.
      EXPECT_EQ(stored.ReadInteger(section, list, -7), 0) << c.what << ": " << list;
    }
    dialog_->Free();
    dialog_ = nullptr;
  }
}

TEST_F(MidiPageTest, TheFilterSwitchEnablesEverythingInsideBothGroupsAtAnyDepth) {
  // Only this port is switched off; the others keep the -1 from SetUp, which the change to mpOut2
  // below relies on.
  block.Records[0].Midi[mpOut1].FiltersOn = 0;
  Open();
  EXPECT_FALSE(dialog_->chkFiltersON->Checked());
  // Picked from different depths: the page control, a page, controls on the pages, the last box of
  // each set and the matrix corner at command 6, channel 15.
  std::vector<TControl*> inside = {dialog_->pgFilterView, dialog_->tabMatrixView, dialog_->lstCommand,
                                   dialog_->lstChannel,   dialog_->btnSetAll,     dialog_->btnClearAll,
                                   dialog_->chnBoxes[15], dialog_->cmdBoxes[6],   MatrixBox(dialog_, 6, 15),
                                   dialog_->sysBoxes[10]};
  for (TControl* c : inside) EXPECT_FALSE(c->Enabled()) << c->Name();
  // The groups themselves stay enabled; only what is inside them is switched.
  EXPECT_TRUE(dialog_->grpCommands->Enabled());
  EXPECT_TRUE(dialog_->grpSysData->Enabled());
  dialog_->lstDevice->UserSelect(mpOut2);
  for (TControl* c : inside) EXPECT_TRUE(c->Enabled()) << c->Name();
  // Now as the user's change: it goes into the record of the selected port and enables Apply as
  // well.
  dialog_->chkFiltersON->SetChecked(false);
  EXPECT_EQ(Port(mpOut2).FiltersOn, 0);
  EXPECT_FALSE(MatrixBox(dialog_, 0, 0)->Enabled());
  EXPECT_TRUE(dialog_->btnApply->Enabled());
}

TEST_F(MidiPageTest, EditsStayWithTheirPort) {
  Open();
  dialog_->lstDevice->UserSelect(mpIn2);
  // The command list stands on its first entry, "Note on", so this sets bit 0 of word 1.
  dialog_->chnBoxes[0]->SetChecked(true);
  SysBox(dialog_, "Sto&p")->SetChecked(true);
  dialog_->lstDevice->UserSelect(mpOut1);
  EXPECT_FALSE(dialog_->chnBoxes[0]->Checked());
  EXPECT_FALSE(SysBox(dialog_, "Sto&p")->Checked());
  // Coming back has to refill the boxes from the record, since mpOut1 has cleared them in between.
  dialog_->lstDevice->UserSelect(mpIn2);
  EXPECT_TRUE(dialog_->chnBoxes[0]->Checked());
  EXPECT_TRUE(SysBox(dialog_, "Sto&p")->Checked());
  for (int port : {mpOut1, mpOut2, mpIn1}) {
    EXPECT_EQ(Port(port).CommandMask[1], 0) << port;
    EXPECT_EQ(Port(port).SysDataMask, 0) << port;
  }
  EXPECT_EQ(Port(mpIn2).CommandMask[1], 1);
  // "Sto&p" is bit 11, 0x0800, and the only system bit set on this port.
  EXPECT_EQ(Port(mpIn2).SysDataMask, 1 << 11);
}

}  // namespace
