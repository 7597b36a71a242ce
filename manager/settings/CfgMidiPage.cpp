// The page "Midi" of the settings dialog: per port the filter switch, stream optimising, the
// command filters in three views (by command, by channel, as a matrix) and the system filters.
// Every view reads and writes the port's record directly and is refreshed whenever it is shown.
#include <algorithm>
#include <string>

#include "manager/settings/CfgControls.h"
#include "manager/settings/frmCfg.h"

using namespace cfgctl;

namespace {

// One bit per channel: bit 0 is channel 1, bit 15 is channel 16.
constexpr WORD kAllChannels = 0xFFFF;

// The bit is the box's position in SysDataMask and has gaps: bits such as 4, 5, 8 and 12 have no
// box, and the page leaves them as they are in the record.
struct TSysBox {
  const char* caption;
  int bit;
};
// Three columns: four, four and three boxes.
constexpr TSysBox kSysBoxes[] = {{"System E&xclusive", 0}, {"Midi &Time Code", 1},   {"Son&g Position Pointer", 2},
                                 {"Song Sele&ct", 3},      {"Tune Re&quest", 6},     {"Time Cloc&k", 7},
                                 {"&Start", 9},            {"Cont&inue", 10},        {"Sto&p", 11},
                                 {"&Active Sensing", 13},  {"S&ystem Reset", 14}};

// The index is the command number used all over this page. These captions, the matrix rows and the
// entries of lstCommand must keep the same order, or a view would edit another command's mask.
constexpr const char* kCommandBoxes[7] = {"Note &on",           "Note o&ff",           "Po&lyphonic Aftertouch",
                                          "Cha&nnel Aftertouch", "Control/Mode c&hange", "Progra&m change",
                                          "Pitch &Wheel Control"};
constexpr const char* kMatrixRows[7] = {" Note on",     " Note off",       " Poly. Aftertouch",   " Chn. Aftertouch",
                                        " Mode change", " Program change", " Pitch Weel Control"};

// Matrix columns: 17 pixels apart, a little more after every fourth.
constexpr int kMatrixFirstColumn = 104;
// Takes the channel from 0. Channel index 5 gives 104 + 85 + 4 = 193; the last, 15, gives 371, so
// its box of 15 pixels ends at 386, just inside the row's 387.
int MatrixColumn(int channel) { return kMatrixFirstColumn + 17 * channel + 4 * (channel / 4); }

bool Bit(WORD mask, int bit) { return (mask >> bit) & 1; }
// Changes one bit and keeps the others: switching bit 3 on turns 0x0005 into 0x000D, and switching
// bit 0 off turns it into 0x0004.
void SetBit(WORD& mask, int bit, bool on) {
  mask = static_cast<WORD>(on ? mask | (1u << bit) : mask & ~(1u << bit));
}

}  // namespace

// The order matters: the views and the system group must exist before BindMidiPage, which walks
// their boxes, and before lstDevice and pgFilterView get handlers that refresh them.
void TdlgCfg::BuildMidiPage() {
  grpMidiFilter = Group(this, tabMidi, "grpMidiFilter", " Filter ", " Filter ", {2, 0, 427, 445});
  TExtLabel* device = Label(this, grpMidiFilter, "Ger&ät:", "&Device:", 12, 24);
  // The entry's index selects the port's record in workRecord.Midi and is compared with mpOut1 and
  // mpOut2, so the entries can't be reordered on their own.
  lstDevice = List(this, grpMidiFilter, "lstDevice", {60, 20, 150, 21},
                   {"Tarn8-M Midi Out 1", "Tarn8-M Midi Out 2", "Tarn8-M Midi In 1", "Tarn8-M Midi In 2"});
  lstDevice->SetTag(-1);
  device->SetFocusControl(lstDevice);
  chkOptStream = CheckBox(this, grpMidiFilter, "chkOptStream", "Midi St&ream Optimierung aktiv",
                          "Midi St&ream Optimizing active", {225, 22, 195, 17});
  chkFiltersON = CheckBox(this, grpMidiFilter, "chkFiltersON", "Filter akti&v", "Filters acti&ve", {12, 50, 150, 17});
  // Set before the box is bound, so this start value doesn't reach the record.
  chkFiltersON->SetChecked(true);

  grpCommands = Group(this, grpMidiFilter, "grpCommands", " Befehlsfilter ", " Command Filters ", {8, 74, 411, 236});
  pgFilterView = new TPageControl(this);
  pgFilterView->SetName("pgFilterView");
  pgFilterView->SetBounds(8, 16, 395, 212);
  pgFilterView->SetTabStyle(tsFlatButtons);
  pgFilterView->SetTabWidth(124);
  pgFilterView->SetTag(-1);
  pgFilterView->SetParent(grpCommands);
  pgFilterView->Font()->Assign(*Font());
  tabCmdView = Sheet(this, pgFilterView, "tabCmdView", "Ansicht nach Befehl");
  tabChnView = Sheet(this, pgFilterView, "tabChnView", "Ansicht nach Kanal");
  tabMatrixView = Sheet(this, pgFilterView, "tabMatrixView", "Ansicht als Matrix");
  pgFilterView->SetActivePage(tabCmdView);
  BuildCommandView();
  BuildChannelView();
  BuildMatrixView();
  BuildSystemGroup();
  BindMidiPage();

  lstDevice->OnChange = [this](TObject* s) { lstDeviceChange(s); };
  pgFilterView->OnChange = [this](TObject* s) { pgFilterViewChange(s); };
}

void TdlgCfg::BuildCommandView() {
  lstCommand = List(this, tabCmdView, "lstCommand", {8, 6, 180, 21},
                    {"Note on", "Note off", "Polyphonic Aftertouch", "Channel Aftertouch", "Control / Mode change",
                     "Program Change", "Pitch Wheel Control"});
  lstCommand->SetTag(-1);
  lstCommand->OnChange = [this](TObject* s) { lstCommandChange(s); };
  for (int channel = 0; channel < 16; ++channel) {
    const std::string german = "Kan. " + std::to_string(channel + 1);
    const std::string english = "Chn. " + std::to_string(channel + 1);
    // Boxes run down the columns, four to each: channel index 6 lands in column 1, row 2, at left
    // 100, top 74. The tag keeps the channel from 0, which is also its bit in the command mask.
    TExtCheckBox* box = CheckBox(this, tabCmdView, nullptr, german.c_str(), english.c_str(),
                                 {8 + 92 * (channel / 4), 34 + 20 * (channel % 4), 80, 17}, channel);
    chnBoxes[channel] = box;
  }
  TExtLabel* hint = Label(this, tabCmdView, "Schalte Filter für diesen Befehl für alle Kanäle",
                          "Switch Filter for this Command for all Channels", 8, 120);
  // Automatic sizing goes off before the new bounds are set, so that the label keeps the fixed
  // width at which its text wraps.
  hint->SetAutoSize(false);
  hint->SetWordWrap(true);
  hint->SetBounds(8, 120, 236, 28);
  btnSetAll = Button(this, tabCmdView, "btnSetAll", "An", "On", {256, 120, 56, 23});
  btnClearAll = Button(this, tabCmdView, "btnClearAll", "Aus", "Off", {318, 120, 56, 23});
  btnSetAll->OnClick = [this](TObject* s) { btnSetAllClick(s); };
  btnClearAll->OnClick = [this](TObject* s) { btnClearAllClick(s); };
}

void TdlgCfg::BuildChannelView() {
  lstChannel = List(this, tabChnView, "lstChannel", {8, 6, 120, 21});
  lstChannel->SetTag(-1);
  for (int channel = 1; channel <= 16; ++channel) lstChannel->Items()->Add("Kanal " + std::to_string(channel));
  lstChannel->OnChange = [this](TObject* s) { lstChannelChange(s); };
  for (int command = 0; command < 7; ++command) {
    // Four boxes fill the first column and three the second; command 5 sits at left 192, top 54.
    // Here the tag is the command, not a bit.
    cmdBoxes[command] = CheckBox(this, tabChnView, nullptr, kCommandBoxes[command], kCommandBoxes[command],
                                 {8 + 184 * (command / 4), 34 + 20 * (command % 4), 176, 17}, command);
  }
}

void TdlgCfg::BuildMatrixView() {
  auto* header = new TPanel(this);
  header->SetBounds(0, 2, 387, 16);
  header->SetBevelOuter(bvNone);
  header->SetParent(tabMatrixView);
  for (int channel = 0; channel < 16; ++channel) {
    const std::string text = std::to_string(channel + 1);
    // Numbers with two digits start 3 pixels further left to stay centred over their boxes: index
    // 9, shown as 10, goes to 265 + 4 - 3 = 266.
    Label(this, header, text.c_str(), text.c_str(), MatrixColumn(channel) + 4 - 3 * (channel >= 9), 1);
  }
  for (int command = 0; command < 7; ++command) {
    auto* row = new TPanel(this);
    row->SetBounds(0, 20 + 21 * command, 387, 20);
    row->SetBevelOuter(bvNone);
    row->SetAlignment(taLeftJustify);
    row->SetCaption(kMatrixRows[command]);
    // The row's tag is the command and each box's tag the channel; together they name one cell of
    // the matrix. Binding and refreshing depend on both.
    row->SetTag(command);
    row->SetParent(tabMatrixView);
    row->Font()->Assign(*Font());
    for (int channel = 0; channel < 16; ++channel) {
      // The boxes are kept in no array: they are found again as children of their row.
      CheckBox(this, row, nullptr, "", "", {MatrixColumn(channel), 2, 15, 15}, channel);
    }
    matrixRows[command] = row;
  }
}

void TdlgCfg::BuildSystemGroup() {
  grpSysData = Group(this, grpMidiFilter, "grpSysData", " System Daten Filter ", " System Data Filters ",
                     {8, 316, 411, 118});
  int place = 0;
  for (const TSysBox& sys : kSysBoxes) {
    // Position and bit are separate: "Tune Request" is the fifth box, so it heads the second
    // column at left 145, top 22, yet its tag is bit 6.
    sysBoxes.push_back(CheckBox(this, grpSysData, nullptr, sys.caption, sys.caption,
                                {12 + 133 * (place / 4), 22 + 22 * (place % 4), 128, 17}, sys.bit));
    ++place;
  }
}

// Every filter box sets one bit of the selected port's masks: in the view by command its channel
// of the selected command, in the view by channel its command on the selected channel, in the
// matrix its own, in the system group its message's.
void TdlgCfg::BindMidiPage() {
  bindings_.Bind({
      {chkOptStream, PortFlag(chkOptStream, &MidiFilterRecord::OptStream)},
      {chkFiltersON, PortFlag(chkFiltersON, &MidiFilterRecord::FiltersOn, [this] { ApplyFilterEnableRule(); })},
  });
  // Mask and bit are passed as functions and evaluated at the click, because the selected port and
  // command change after binding. A reference taken here would stay with the port selected while
  // the page was built.
  for (TCheckBox* box : chnBoxes) {
    bindings_.Bind({box, MaskBit(box, [this]() -> WORD& { return CommandMask(SelectedCommand()); },
                                 [box] { return box->Tag(); })});
  }
  // The roles are swapped against the loop above: the box fixes the command and the list of
  // channels supplies the bit.
  for (TCheckBox* box : cmdBoxes) {
    bindings_.Bind({box, MaskBit(box, [this, box]() -> WORD& { return CommandMask(box->Tag()); },
                                 [this] { return SelectedChannel(); })});
  }
  for (TPanel* row : matrixRows) {
    for (int i = 0; i < row->ControlCount(); ++i) {
      auto* box = dynamic_cast<TCheckBox*>(row->Controls(i));
      if (!box) continue;
      bindings_.Bind({box, MaskBit(box, [this, row]() -> WORD& { return CommandMask(row->Tag()); },
                                   [box] { return box->Tag(); })});
    }
  }
  for (TCheckBox* box : sysBoxes) {
    bindings_.Bind({box, MaskBit(box, [this]() -> WORD& { return Port().SysDataMask; }, [box] { return box->Tag(); })});
  }
}

// The member pointer names the flag without naming a port, so the port is looked up when the
// action runs. The optional follow-up runs after the flag is stored and before the dialog hears of
// the change.
TCfgAction TdlgCfg::PortFlag(TCheckBox* box, std::int32_t MidiFilterRecord::*field, std::function<void()> then) {
  return [this, box, field, then] {
    Port().*field = FlagValue(box->Checked());
    if (then) then();
    return true;
  };
}

TCfgAction TdlgCfg::MaskBit(TCheckBox* box, std::function<WORD&()> mask, std::function<int()> bit) {
  // The mask's reference is fetched and used within one action and never kept, so it can't outlast
  // a change of port.
  return Edit([box, mask, bit] { SetBit(mask(), bit(), box->Checked()); });
}

// With nothing selected the index is -1, which is raised to 0, so the first port is edited rather
// than memory before the array.
MidiFilterRecord& TdlgCfg::Port() { return workRecord.Midi[std::max(0, lstDevice->ItemIndex())]; }

// Translates the page's command number, 0 to 6, into the word of the record that holds its mask;
// code here should not index the masks directly.
WORD& TdlgCfg::CommandMask(int command) { return Port().CommandMask[CommandWordIndex[command]]; }

int TdlgCfg::SelectedCommand() const { return std::max(0, lstCommand->ItemIndex()); }

int TdlgCfg::SelectedChannel() const { return std::max(0, lstChannel->ItemIndex()); }

void TdlgCfg::lstDeviceChange(TObject*) {
  auto filling = bindings_.Hold();
  const bool output = lstDevice->ItemIndex() == mpOut1 || lstDevice->ItemIndex() == mpOut2;
  // An input port shows this box unchecked whatever its record holds. The hold above matters here:
  // without it, merely selecting an input could store that 0 in the record.
  chkOptStream->SetChecked(output && FlagOn(Port().OptStream));
  chkOptStream->SetEnabled(output);
  chkFiltersON->SetChecked(FlagOn(Port().FiltersOn));
  // Reads the state of chkFiltersON, so it has to come after that box is filled from the new port.
  ApplyFilterEnableRule();
  for (TExtCheckBox* box : sysBoxes) box->SetChecked(Bit(Port().SysDataMask, box->Tag()));
  RefreshCommandView();
  RefreshChannelView();
  RefreshMatrix();
}

void TdlgCfg::lstCommandChange(TObject*) { RefreshCommandView(); }
void TdlgCfg::lstChannelChange(TObject*) { RefreshChannelView(); }

void TdlgCfg::pgFilterViewChange(TObject*) {
  TTabSheet* shown = pgFilterView->ActivePage();
  if (shown == tabCmdView) RefreshCommandView();
  if (shown == tabChnView) RefreshChannelView();
  if (shown == tabMatrixView) RefreshMatrix();
}

void TdlgCfg::RefreshCommandView() {
  auto filling = bindings_.Hold();
  // One mask covers the whole view: with 0x0005, the boxes of channels 1 and 3 are checked.
  const WORD mask = CommandMask(SelectedCommand());
  for (TExtCheckBox* box : chnBoxes) box->SetChecked(Bit(mask, box->Tag()));
}

void TdlgCfg::RefreshChannelView() {
  auto filling = bindings_.Hold();
  const int channel = SelectedChannel();
  // Reads the same bit from seven masks: with channel 3 selected, a command's box is checked when
  // its mask contains 0x0004.
  for (TExtCheckBox* box : cmdBoxes) box->SetChecked(Bit(CommandMask(box->Tag()), channel));
}

void TdlgCfg::RefreshMatrix() {
  auto filling = bindings_.Hold();
  for (TPanel* row : matrixRows) {
    const WORD mask = CommandMask(row->Tag());
    for (int i = 0; i < row->ControlCount(); ++i) {
      // The cast passes over children of the row that aren't check boxes.
      if (auto* box = dynamic_cast<TCheckBox*>(row->Controls(i))) box->SetChecked(Bit(mask, box->Tag()));
    }
  }
}

// Everything inside the two filter groups follows the filter switch; the groups stay enabled.
void TdlgCfg::ApplyFilterEnableRule() {
  const bool on = chkFiltersON->Checked();
  // The filter switch lies outside both groups, so it stays usable and can turn them on again.
  for (TWinControl* group : {static_cast<TWinControl*>(grpCommands), static_cast<TWinControl*>(grpSysData)}) {
    for (int i = 0; i < group->ControlCount(); ++i) EnableTree(group->Controls(i), on);
  }
}

// Writes all sixteen channels of the selected command at once. The boxes are then refreshed under
// a hold, so their actions don't run and the change must be reported here. Pressing On when the
// mask is already 0xFFFF reports nothing.
void TdlgCfg::SetAllChannels(bool on) {
  WORD& mask = CommandMask(SelectedCommand());
  // A copy is needed, because mask refers to the record itself and changes with the next line.
  const WORD before = mask;
  mask = on ? kAllChannels : 0;
  RefreshCommandView();
  if (mask != before) SettingChanged();
}

void TdlgCfg::btnSetAllClick(TObject*) { SetAllChannels(true); }

void TdlgCfg::btnClearAllClick(TObject*) { SetAllChannels(false); }
