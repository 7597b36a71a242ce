// The page "Audio" of the settings dialog: synchronisation, DirectSound, GigaSampler and the
// conflict messages, loaded from the card's record and written back by the change handlers.
#include <algorithm>
#include <array>
#include <string>

#include "manager/settings/CfgControls.h"
#include "manager/settings/frmCfg.h"

using namespace cfgctl;

namespace {

// Has to stay in the order of boxRestrictedRate's entries, as the index is used in both
// directions.
constexpr std::array<int, 3> kRates = {22050, 44100, 48000};
constexpr int kRateEntryUnrestricted = 1;  // "44100 Hz"
constexpr int kResEntryUnrestricted = 1;   // "16 bit"
constexpr int kLatencyMax = 100;
constexpr std::array<int, 11> kLatencyTicks = {1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
// The latency bar's track, where the tick labels are centred.
constexpr int kBarLeft = 12, kBarWidth = 390, kThumbMargin = 11;

// An unlisted rate gives -1, which leaves the box without a selection.
int RateEntry(std::int32_t rate) {
  const auto at = std::find(kRates.begin(), kRates.end(), rate);
  return at == kRates.end() ? -1 : static_cast<int>(at - kRates.begin());
}

}  // namespace

void TdlgCfg::BuildAudioPage() {
  BuildSyncGroup();
  BuildDirectSoundGroup();
  BuildGigaSamplerGroup();
  grpCommon = Group(this, tabAudio, "grpCommon", " Allgemein ", " Common ", {2, 380, 427, 49});
  chkNoMsgRate = CheckBox(this, InnerPanel(this, grpCommon), "chkNoMsgRate",
                          " &Fehlermeldungen zu Clock- und Sampleratenkonflikten deaktivieren",
                          " Deactivate &Error Messages caused by Clock or Samplerate Conflicts ", {4, 5, 403, 17});
  // Comes last because the bindings take the pointers of the controls created above.
  BindAudioPage();
}

void TdlgCfg::BuildSyncGroup() {
  grpSync = Group(this, tabAudio, "grpSync", " Synchronisation ", " Synchronization ", {2, 0, 427, 99});
  TPanel* inner = InnerPanel(this, grpSync);
  BlueLabel(this, inner, "Modus:", "Mode:", 4, 3);
  btnMaster = Radio(this, inner, "btnMaster", "&Master", "&Master", {4, 19, 110, 17});
  btnSlave = Radio(this, inner, "btnSlave", "Sla&ve", "Sla&ve", {4, 39, 110, 17});
  btnAutonom = Radio(this, inner, "btnAutonom", "Auto&nom", "&Autonomous", {4, 59, 110, 17});
  BlueLabel(this, inner, "Start / Stop Synchronisation:", "Start / Stop Synchronization:", 142, 3);
  chkSyncPlay = CheckBox(this, inner, "chkSyncPlay", "der &Wiedergabegeräte", "of &Playback Devices",
                         {142, 19, 265, 17});
  chkSyncRec = CheckBox(this, inner, "chkSyncRec", "der &Aufnahmegeräte", "of &Record Devices", {142, 39, 265, 17});
  chkSyncGroup = CheckBox(this, inner, "chkSyncGroup", "der Aufnahme- &und Wiedergabegeräte",
                          "of Record a&nd Play Devices", {142, 59, 265, 17});
}

void TdlgCfg::BuildDirectSoundGroup() {
  grpDsnd = Group(this, tabAudio, "grpDsnd", " Direct Sound ", " Direct Sound ", {2, 100, 427, 181});
  TPanel* inner = InnerPanel(this, grpDsnd);
  btnAutoLatency = Radio(this, inner, "btnAutoLatency", " Automatische &Latenz Erkennung",
                         " Automatic &Latency Adjustment", {4, 3, 260, 17});
  btnManLatency = Radio(this, inner, "btnManLatency", " Latenz manuell &einstellen:", " Adj&ust Latency Manually:",
                        {4, 23, 180, 17});
  lbMs = Label(this, inner, "60", "60", 192, 25);
  lbMs->SetName("lbMs");
  // A fixed, right-justified box keeps the number next to "ms" whether it has one digit or three.
  lbMs->SetAutoSize(false);
  lbMs->SetBounds(188, 25, 22, 13);
  lbMs->SetAlignment(taRightJustify);
  lbMsLabel = Label(this, inner, "ms", "ms", 214, 25);
  lbMsLabel->SetName("lbMsLabel");
  // The bar starts at 1 because a Latency of 0 in the record means automatic.
  barLatency = Bar(this, inner, "barLatency", {kBarLeft, 43, kBarWidth, 26}, 1, kLatencyMax, 10, 60);
  const int track = kBarWidth - 2 * kThumbMargin;
  for (int tick : kLatencyTicks) {
    const std::string text = std::to_string(tick);
    // Spreads 1..100 over the thumb's travel of 390 - 22 = 368. Tick 50 lies at 12 + 11 + 49 * 368
    // / 99 = 205, and its two digits start 6 further left, at 199.
    const int centre = kBarLeft + kThumbMargin + (tick - 1) * track / (kLatencyMax - 1);
    TLabel* label = Label(this, inner, text.c_str(), text.c_str(), centre - 3 * static_cast<int>(text.size()), 71);
    label->SetName("lb" + text + "ms");
    // Kept so that ApplyLatencyEnableRule can grey the labels along with the bar.
    latencyTickLabels.push_back(label);
  }
  chkWriteIsPlayCursor = CheckBox(this, inner, "chkWriteIsPlayCursor", " &Optimiertes Cursor Handling",
                                  " &Optimized Cursor Handling", {4, 89, 260, 17});
  chkRestricted = CheckBox(this, inner, "chkRestricted", " Wiedergabe Format begrenzen auf:",
                           " Restrict Playback Format to:", {4, 113, 225, 17});
  boxRestrictedRes = List(this, inner, "boxRestrictedRes", {232, 111, 62, 21}, {"8 bit", "16 bit"});
  lbstereo = Label(this, inner, "Stereo", "Stereo", 298, 115);
  lbstereo->SetName("lbstereo");
  boxRestrictedRate = List(this, inner, "boxRestrictedRate", {335, 111, 74, 21}, {"22050 Hz", "44100 Hz", "48000 Hz"});
  chkRestrictedDev = CheckBox(this, inner, "chkRestrictedDev", " Verfügbare Wiedergabegeräte begrenzen auf:",
                              " Available Playback Devices limited to:", {4, 139, 250, 17});
  // Stays empty here: the entries depend on the card and are filled in by LoadAudioPage.
  boxDevices = List(this, inner, "boxDevices", {256, 137, 153, 21});
}

void TdlgCfg::BuildGigaSamplerGroup() {
  grpGsif = Group(this, tabAudio, "grpGsif", " GigaSampler ", " GigaSampler ", {2, 282, 427, 97});
  TPanel* inner = InnerPanel(this, grpGsif);
  Label(this, inner, "Granularität:", "Granularity:", 4, 9);
  Label(this, inner, "Fein", "Fine", 96, 9);
  tckKerning = Bar(this, inner, "tckKerning", {128, 3, 230, 26}, 0, 3, 1, 3);
  Label(this, inner, "Grob", "Coarse", 364, 9);
  Label(this, inner, "Latenz:", "Latency:", 4, 47);
  Label(this, inner, "Niedrig", "Low", 86, 47);
  // The ranges leave room for the distance of 2 that KeepGigaSamplerOrder holds: the lowest
  // preload, 2, goes with granularity 0, and the highest granularity, 3, needs a preload of 5.
  tckPreload = Bar(this, inner, "tckPreload", {128, 41, 230, 26}, 2, 50, 1, 8);
  Label(this, inner, "Hoch", "High", 364, 47);
}

// The GigaSampler bars go to the driver at once and leave Apply as it is.
void TdlgCfg::BindAudioPage() {
  bindings_.Bind({
      {btnMaster, Edit([this] { ChooseMode(true, true); })},
      {btnSlave, Edit([this] { ChooseMode(false, true); })},
      {btnAutonom, Edit([this] { ChooseMode(false, false); })},
      {chkSyncPlay, Flag(chkSyncPlay, &ConfigRecord::SyncPlay)},
      {chkSyncRec, Flag(chkSyncRec, &ConfigRecord::SyncRec)},
      {chkSyncGroup, Flag(chkSyncGroup, &ConfigRecord::SyncGroup, [this] { ApplyGroupRule(); })},
      {btnAutoLatency, [this] { return ChooseLatency(btnAutoLatency); }},
      {btnManLatency, [this] { return ChooseLatency(btnManLatency); }},
      {barLatency, Edit([this] {
         workRecord.Latency = barLatency->Position();
         lbMs->SetCaption(std::to_string(barLatency->Position()));
       })},
      {chkWriteIsPlayCursor, Flag(chkWriteIsPlayCursor, &ConfigRecord::WriteIsPlayCursor)},
      {chkRestricted, Edit([this] {
         EnableRestrictedFormat(chkRestricted->Checked());
         // Both updates look at chkRestricted: ticking it stores the entries now shown, unticking
         // it stores 0 in both fields.
         UpdateRestrictedRate();
         UpdateRestrictedRes();
       })},
      {boxRestrictedRate, Edit([this] { UpdateRestrictedRate(); })},
      {boxRestrictedRes, Edit([this] { UpdateRestrictedRes(); })},
      {chkRestrictedDev, Flag(chkRestrictedDev, &ConfigRecord::RestrictedDev,
                              [this] { boxDevices->SetEnabled(chkRestrictedDev->Checked()); })},
      {boxDevices, Edit([this] { workRecord.RestrictedDevIndex = boxDevices->ItemIndex() - 1; })},
      {chkNoMsgRate, Edit([this] { workRecord.RateMessages = chkNoMsgRate->Checked() ? 0 : FlagValue(true); })},
      {tckKerning,
       [this] {
         KeepGigaSamplerOrder(tckKerning);
         return false;
       }},
      {tckPreload,
       [this] {
         KeepGigaSamplerOrder(tckPreload);
         return false;
       }},
  });
}

// Builds a handler that stores the box's state in the given field and then runs the follow-up,
// which thus finds the record up to date. Returning true reports an edit.
TCfgAction TdlgCfg::Flag(TCheckBox* box, std::int32_t ConfigRecord::*field, std::function<void()> then) {
  return [this, box, field, then] {
    workRecord.*field = FlagValue(box->Checked());
    if (then) then();
    return true;
  };
}

// In the order the record's fields depend on each other; the caller holds the bindings.
void TdlgCfg::LoadAudioPage() {
  chkWriteIsPlayCursor->SetChecked(FlagOn(workRecord.WriteIsPlayCursor));

  if (workRecord.Latency != 0) {
    // Corrects the record itself, so a stored 250 becomes 100. Zero never gets here, as it selects
    // automatic.
    workRecord.Latency = std::clamp(workRecord.Latency, 1, kLatencyMax);
    barLatency->SetPosition(workRecord.Latency);
    btnManLatency->SetChecked(true);
  } else {
    btnAutoLatency->SetChecked(true);
  }
  // With the bindings held, checking a radio button runs no handler, so its rule and the caption
  // are brought up to date by hand.
  ApplyLatencyEnableRule();
  lbMs->SetCaption(std::to_string(barLatency->Position()));

  const bool restricted = workRecord.RestrictedRate != 0;
  chkRestricted->SetChecked(restricted);
  EnableRestrictedFormat(restricted);
  if (restricted) {
    boxRestrictedRate->SetItemIndex(RateEntry(workRecord.RestrictedRate));
    // The record holds 1 for "8 bit" and 2 for "16 bit", one more than the entry; other values
    // select nothing.
    boxRestrictedRes->SetItemIndex(workRecord.RestrictedRes == 1 || workRecord.RestrictedRes == 2
                                       ? workRecord.RestrictedRes - 1
                                       : -1);
  } else {
    // Only what the disabled boxes show; the record keeps its 0 until the restriction is ticked.
    boxRestrictedRate->SetItemIndex(kRateEntryUnrestricted);
    boxRestrictedRes->SetItemIndex(kResEntryUnrestricted);
  }

  boxDevices->Items()->Clear();
  boxDevices->Items()->Add("Kein Gerät verfügbar");
  for (int pair = 0; pair < 4; ++pair) {
    // Channels count on across cards: card 1, pair 2 gives 8 + 4 + 1 = 13, shown as "13-14".
    const int first = 8 * cardIndex + 2 * pair + 1;
    boxDevices->Items()->Add("Tarn8-M Playback " + std::to_string(first) + "-" + std::to_string(first + 1));
  }
  // Entry 0 stands for index -1, no device, so pair 2 is entry 3. The box's handler takes the 1
  // off again.
  boxDevices->SetItemIndex(workRecord.RestrictedDevIndex + 1);
  chkRestrictedDev->SetChecked(FlagOn(workRecord.RestrictedDev));
  boxDevices->SetEnabled(FlagOn(workRecord.RestrictedDev));

  tckKerning->SetPosition(workRecord.Kerning);
  tckPreload->SetPosition(workRecord.Preload);

  // The box switches the messages off, so it is ticked when the field is 0.
  chkNoMsgRate->SetChecked(workRecord.RateMessages == 0);

  // Master takes precedence, and one of the two active flags is enough for slave. SetMode then
  // rewrites all three fields, so a record with contradictory flags leaves here consistent.
  if (FlagOn(workRecord.Master)) {
    SetMode(true, true);
    btnMaster->SetChecked(true);
  } else if (FlagOn(workRecord.SyncActive1) || FlagOn(workRecord.SyncActive2)) {
    SetMode(false, true);
    btnSlave->SetChecked(true);
  } else {
    SetMode(false, false);
    btnAutonom->SetChecked(true);
  }
  // Has to follow the radio buttons, since it reads btnSlave.
  ApplyModeRule();
}

// Writes the three mode fields together; the master flag also reaches the shared block at once.
void TdlgCfg::SetMode(bool master, bool active) {
  workRecord.Master = FlagValue(master);
  workRecord.SyncActive1 = FlagValue(active);
  workRecord.SyncActive2 = FlagValue(active);
  sharedBlock.Records[cardIndex].Master = workRecord.Master;
}

void TdlgCfg::ChooseMode(bool master, bool active) {
  SetMode(master, active);
  ApplyModeRule();
}

void TdlgCfg::ApplyModeRule() {
  // While held, the SetChecked calls below do not reach the Flag handlers. The ticks forced in
  // slave mode are therefore display only, and the user's own choices stay in the record.
  auto filling = bindings_.Hold();
  if (btnSlave->Checked()) {
    for (TCheckBox* box : {chkSyncPlay, chkSyncRec, chkSyncGroup}) {
      box->SetChecked(true);
      box->SetEnabled(false);
    }
  } else {
    chkSyncGroup->SetEnabled(true);
    // Brings back the stored choice after slave mode had forced the tick; ApplyGroupRule then does
    // the same for the other two boxes.
    chkSyncGroup->SetChecked(FlagOn(workRecord.SyncGroup));
    ApplyGroupRule();
  }
}

// Grouping shows both single boxes ticked and locked without touching SyncPlay and SyncRec, so
// ungrouping brings their earlier states back. ApplyModeRule calls this under its own hold, so
// holds have to nest.
void TdlgCfg::ApplyGroupRule() {
  auto filling = bindings_.Hold();
  const bool grouped = chkSyncGroup->Checked();
  chkSyncPlay->SetChecked(grouped || FlagOn(workRecord.SyncPlay));
  chkSyncRec->SetChecked(grouped || FlagOn(workRecord.SyncRec));
  chkSyncPlay->SetEnabled(!grouped);
  chkSyncRec->SetEnabled(!grouped);
}

void TdlgCfg::ApplyLatencyEnableRule() {
  const bool manual = btnManLatency->Checked();
  lbMs->SetEnabled(manual);
  lbMsLabel->SetEnabled(manual);
  barLatency->SetEnabled(manual);
  for (TLabel* label : latencyTickLabels) label->SetEnabled(manual);
}

// Only the choice being checked counts: clearing the other fires nothing.
bool TdlgCfg::ChooseLatency(TRadioButton* choice) {
  if (!choice->Checked()) return false;
  ApplyLatencyEnableRule();
  // The bar keeps its position in automatic mode, so going back to manual stores the former value
  // again, for example 60.
  workRecord.Latency = btnManLatency->Checked() ? barLatency->Position() : 0;
  return true;
}

void TdlgCfg::EnableRestrictedFormat(bool restricted) {
  for (TControl* c : std::initializer_list<TControl*>{boxRestrictedRes, boxRestrictedRate, lbstereo}) {
    c->SetEnabled(restricted);
  }
}

// Without a selection the record keeps its rate, so an unlisted value survives until the user
// picks an entry.
void TdlgCfg::UpdateRestrictedRate() {
  if (!chkRestricted->Checked()) {
    workRecord.RestrictedRate = 0;
  } else if (const int entry = boxRestrictedRate->ItemIndex(); entry >= 0) {
    workRecord.RestrictedRate = kRates[entry];
  }
}

void TdlgCfg::UpdateRestrictedRes() {
  if (!chkRestricted->Checked()) {
    workRecord.RestrictedRes = 0;
  } else if (const int entry = boxRestrictedRes->ItemIndex(); entry >= 0) {
    // Inverse of the mapping in LoadAudioPage: entry 0, "8 bit", is stored as 1.
    workRecord.RestrictedRes = entry + 1;
  }
}

// Keeps the preload at least 2 above the granularity by moving the bar the user did not touch.
// With granularity 3 and preload 4, the preload goes to 5 if the granularity was moved; otherwise
// the granularity drops to 2.
void TdlgCfg::KeepGigaSamplerOrder(TTrackBar* moved) {
  if (tckKerning->Position() > tckPreload->Position() - 2) {
    // Without the hold, moving the other bar would run its handler and send the values a second
    // time.
    auto filling = bindings_.Hold();
    if (moved == tckKerning) {
      tckPreload->SetPosition(tckKerning->Position() + 2);
    } else {
      tckKerning->SetPosition(tckPreload->Position() - 2);
    }
  }
  // Sent after each move, corrected or not, once both positions fit together.
  SendGigaSampler();
}

void TdlgCfg::SendGigaSampler() { SendOnTheFly(tckKerning->Position(), tckPreload->Position()); }
