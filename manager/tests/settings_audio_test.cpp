// The page "Audio": a record loaded into the controls, the rules that tie the controls together,
// what the change handlers write and what an apply hands to the card, and the GigaSampler bars
// that go to the driver at once.
#include <gtest/gtest.h>

#include <functional>

#include "forms/simulate.h"

#include "manager/tests/settings_fixture.h"

namespace {

using Words = std::vector<std::string>;

TEST_F(SettingsTest, LoadingShowsTheRecordAsItsControlsCanAndSendsNothing) {
  struct Case {
    const char* name;
    std::function<void(ConfigRecord&)> record;
    std::function<void(TdlgCfg*)> shown;
  } cases[] = {
      {"latency above the bar", [](ConfigRecord& r) { r.Latency = 150; },
       [](TdlgCfg* d) {
         EXPECT_TRUE(d->btnManLatency->Checked());
         // The bar ends at 100, and loading cuts the working record down with it, so 150 is not
         // kept behind a bar that shows 100.
         EXPECT_EQ(d->barLatency->Position(), 100);
         EXPECT_EQ(d->lbMs->Caption(), "100");
         EXPECT_EQ(d->workRecord.Latency, 100);
         EXPECT_TRUE(d->barLatency->Enabled());
       }},
      {"automatic latency", [](ConfigRecord& r) { r.Latency = 0; },
       [](TdlgCfg* d) {
         // Latency 0 stands for automatic. The bar then rests at 60 and is greyed along with its
         // labels.
         EXPECT_TRUE(d->btnAutoLatency->Checked());
         EXPECT_EQ(d->barLatency->Position(), 60);
         EXPECT_EQ(d->lbMs->Caption(), "60");
         for (TControl* c : {static_cast<TControl*>(d->barLatency), static_cast<TControl*>(d->lbMs),
                             static_cast<TControl*>(d->lbMsLabel)}) {
           EXPECT_FALSE(c->Enabled());
         }
         ASSERT_EQ(d->latencyTickLabels.size(), 11u);
         for (TLabel* tick : d->latencyTickLabels) EXPECT_FALSE(tick->Enabled()) << tick->Caption();
       }},
      {"slave", [](ConfigRecord& r) {
         r.Master = 0;
         // One of the two SyncActive fields is enough to load as slave; the missing one is then
         // filled in.
         r.SyncActive1 = 0;
         r.SyncActive2 = -1;
         r.SyncPlay = r.SyncRec = r.SyncGroup = 0;
       },
       [](TdlgCfg* d) {
         EXPECT_TRUE(d->btnSlave->Checked());
         for (TCheckBox* box : {d->chkSyncPlay, d->chkSyncRec, d->chkSyncGroup}) {
           EXPECT_TRUE(box->Checked());
           EXPECT_FALSE(box->Enabled());
         }
         EXPECT_EQ(d->workRecord.SyncActive1, -1);  // the mode's three fields are written together
         EXPECT_EQ(d->workRecord.SyncPlay, 0);      // forcing leaves the user's own choice
       }},
      {"master with grouped start", [](ConfigRecord& r) {
         // A master flag other than 0 counts as set, and the working record gets the usual -1 in
         // place of the 5.
         r.Master = 5;
         r.SyncGroup = -1;
         r.SyncPlay = 0;
       },
       [](TdlgCfg* d) {
         EXPECT_TRUE(d->btnMaster->Checked());
         EXPECT_EQ(d->workRecord.Master, -1);
         // Grouped start forces the play box on and greys it, whatever the record says, while the
         // group box stays free so that it can be unticked.
         EXPECT_TRUE(d->chkSyncPlay->Checked());
         EXPECT_FALSE(d->chkSyncPlay->Enabled());
         EXPECT_TRUE(d->chkSyncGroup->Enabled());
       }},
      {"rate without an entry", [](ConfigRecord& r) {
         // Neither value has an entry in its list, so both boxes show no choice. The limit still
         // counts as on, because the rate is not 0.
         r.RestrictedRate = 32000;
         r.RestrictedRes = 7;
       },
       [](TdlgCfg* d) {
         EXPECT_TRUE(d->chkRestricted->Checked());
         EXPECT_EQ(d->boxRestrictedRate->ItemIndex(), -1);
         EXPECT_EQ(d->boxRestrictedRes->ItemIndex(), -1);
         EXPECT_TRUE(d->boxRestrictedRate->Enabled());
       }},
      {"no format limit", [](ConfigRecord& r) {
         // Rate 0 alone turns the limit off, even with a resolution stored. The greyed boxes then
         // show 44100 Hz and 16 bit.
         r.RestrictedRate = 0;
         r.RestrictedRes = 1;
       },
       [](TdlgCfg* d) {
         EXPECT_FALSE(d->chkRestricted->Checked());
         EXPECT_EQ(d->boxRestrictedRate->Text(), "44100 Hz");
         EXPECT_EQ(d->boxRestrictedRes->Text(), "16 bit");
         EXPECT_FALSE(d->boxRestrictedRes->Enabled());
         EXPECT_FALSE(d->lbstereo->Enabled());
       }},
      {"device limit", [](ConfigRecord& r) {
         r.RestrictedDev = -1;
         r.RestrictedDevIndex = 2;
       },
       [](TdlgCfg* d) {
         EXPECT_TRUE(d->chkRestrictedDev->Checked());
         EXPECT_TRUE(d->boxDevices->Enabled());
         // The stored index counts pairs from 0 and the list begins with an entry for no device,
         // so index 2 is list entry 3, outputs 5-6.
         EXPECT_EQ(d->boxDevices->Text(), "Tarn8-M Playback 5-6");
       }},
      {"device out of range", [](ConfigRecord& r) {
         r.RestrictedDev = 0;
         r.RestrictedDevIndex = 9;
       },
       [](TdlgCfg* d) {
         // Index 9 lies beyond the card's four pairs. Nothing is selected, but the number stays in
         // the record, so loading does not lose it.
         EXPECT_EQ(d->boxDevices->ItemIndex(), -1);
         EXPECT_FALSE(d->boxDevices->Enabled());
         EXPECT_EQ(d->workRecord.RestrictedDevIndex, 9);
       }},
      {"gigasampler pair out of order", [](ConfigRecord& r) {
         r.Kerning = 3;
         r.Preload = 2;
       },
       [](TdlgCfg* d) {
         // Preload lies below Kerning here, and loading shows the pair as it is; a correction
         // would have to be sent to the driver.
         EXPECT_EQ(d->tckKerning->Position(), 3);
         EXPECT_EQ(d->tckPreload->Position(), 2);
         EXPECT_EQ(d->workRecord.Preload, 2);
       }},
      {"conflict messages off", [](ConfigRecord& r) { r.RateMessages = 0; },
       [](TdlgCfg* d) { EXPECT_TRUE(d->chkNoMsgRate->Checked()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share this record, and a field set by one stays for the next. Latency and the
    // message flag are put back before the case makes its own changes, so those two start from
    // known values.
    ConfigRecord& record = block.Records[0];
    record.Latency = 20;
    record.RateMessages = -1;
    c.record(record);
    TdlgCfg* dialog = MakeDialog(0);
    c.shown(dialog);
    // Filling the controls must not pass for a change by the user, so Apply stays off and the
    // request log stays empty.
    EXPECT_FALSE(dialog->btnApply->Enabled());
    dialog->Free();
    EXPECT_TRUE(Requests().empty());
  }
}

// Each card has eight outputs and the numbers run on over the cards: card index 3 begins at 3 * 8
// + 1 = 25 and ends at 32. Entry 0 is the line for no device, which makes five entries for four
// pairs.
TEST_F(SettingsTest, TheDevicesListNamesThePlaybackPairsOfItsCard) {
  struct Case {
    int index;
    const char* first;
    const char* last;
  } cases[] = {{0, "Tarn8-M Playback 1-2", "Tarn8-M Playback 7-8"},
               {1, "Tarn8-M Playback 9-10", "Tarn8-M Playback 15-16"},
               {3, "Tarn8-M Playback 25-26", "Tarn8-M Playback 31-32"}};
  for (const auto& c : cases) {
    TdlgCfg* dialog = MakeDialog(c.index);
    const TStrings* items = dialog->boxDevices->Items();
    ASSERT_EQ(items->Count(), 5);
    EXPECT_EQ((*items)[0], "Kein Gerät verfügbar");
    EXPECT_EQ((*items)[1], c.first);
    EXPECT_EQ((*items)[4], c.last);
    dialog->Free();
  }
}

// The user's changes on the page, each applied: what the card then keeps.
TEST_F(SettingsTest, ChangesAppliedReachTheCard) {
  // Each case prepares a record, changes one control, applies, and looks at what the card keeps.
  // The case with latency 150 flips an unrelated box because loading leaves Apply off; the cut to
  // 100 made while loading then travels with that change.
  struct Case {
    const char* name;
    std::function<void(ConfigRecord&)> record;
    std::function<void(TdlgCfg*)> user;
    std::function<void(const ConfigRecord&)> stored;
  } cases[] = {
      {"manual latency without a move", [](ConfigRecord& r) { r.Latency = 0; },
       [](TdlgCfg* d) { d->btnManLatency->SetChecked(true); },
       [](const ConfigRecord& r) { EXPECT_EQ(r.Latency, 60); }},
      {"latency 150 applied as 100", [](ConfigRecord& r) { r.Latency = 150; },
       [](TdlgCfg* d) { d->chkWriteIsPlayCursor->SetChecked(!d->chkWriteIsPlayCursor->Checked()); },
       [](const ConfigRecord& r) { EXPECT_EQ(r.Latency, 100); }},
      {"slave writes all three start boxes on", [](ConfigRecord& r) {
         r.Master = 0;
         r.SyncActive1 = r.SyncActive2 = 0;
         r.SyncPlay = r.SyncRec = r.SyncGroup = 0;
       },
       [](TdlgCfg* d) { d->btnSlave->SetChecked(true); },
       [](const ConfigRecord& r) {
         // Loading a slave record leaves the three start fields as they were, but choosing slave
         // and applying stores the boxes as they are shown, all forced on.
         EXPECT_EQ(r.Master, 0);
         EXPECT_EQ(r.SyncActive1, -1);
         EXPECT_EQ(r.SyncActive2, -1);
         EXPECT_EQ(r.SyncPlay, -1);
         EXPECT_EQ(r.SyncRec, -1);
         EXPECT_EQ(r.SyncGroup, -1);
       }},
      {"autonomous", [](ConfigRecord& r) { r.Master = -1; },
       [](TdlgCfg* d) { d->btnAutonom->SetChecked(true); },
       [](const ConfigRecord& r) {
         // Master is 0 for slave and autonomous alike; the two SyncActive fields tell them apart,
         // -1 for slave and 0 here.
         EXPECT_EQ(r.Master, 0);
         EXPECT_EQ(r.SyncActive1, 0);
         EXPECT_EQ(r.SyncActive2, 0);
       }},
      {"format limit ticked", [](ConfigRecord& r) { r.RestrictedRate = r.RestrictedRes = 0; },
       [](TdlgCfg* d) { d->chkRestricted->SetChecked(true); },
       [](const ConfigRecord& r) {
         // Both fields start at 0, so ticking the box has to supply a rate and a resolution; a
         // rate left at 0 would mean no limit.
         EXPECT_EQ(r.RestrictedRate, 44100);
         EXPECT_EQ(r.RestrictedRes, 2);
       }},
      {"a rate without an entry is kept", [](ConfigRecord& r) {
         r.RestrictedRate = 32000;
         r.RestrictedRes = 1;
       },
       [](TdlgCfg* d) { d->boxRestrictedRes->UserSelect(1); },
       [](const ConfigRecord& r) {
         // Changing the resolution must not replace a rate that the list cannot show. Entry 1 of
         // the resolution list is stored as 2, because the list counts from 0 and the record from
         // 1.
         EXPECT_EQ(r.RestrictedRate, 32000);
         EXPECT_EQ(r.RestrictedRes, 2);
       }},
      {"format limit unticked clears both", [](ConfigRecord& r) {
         r.RestrictedRate = 48000;
         r.RestrictedRes = 1;
       },
       [](TdlgCfg* d) { d->chkRestricted->SetChecked(false); },
       [](const ConfigRecord& r) {
         // Both fields are cleared, although a rate of 0 would already switch the limit off.
         EXPECT_EQ(r.RestrictedRate, 0);
         EXPECT_EQ(r.RestrictedRes, 0);
       }},
      {"a rate chosen", [](ConfigRecord& r) { r.RestrictedRate = 44100, r.RestrictedRes = 2; },
       [](TdlgCfg* d) { d->boxRestrictedRate->UserSelect(0); },
       [](const ConfigRecord& r) { EXPECT_EQ(r.RestrictedRate, 22050); }},
      {"conflict messages deactivated", [](ConfigRecord& r) { r.RateMessages = -1; },
       [](TdlgCfg* d) { d->chkNoMsgRate->SetChecked(true); },
       [](const ConfigRecord& r) { EXPECT_EQ(r.RateMessages, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Record 1 of the block belongs to card 2, which is why the stored values are read with
    // CardRecord(2).
    c.record(block.Records[1]);
    TdlgCfg* dialog = MakeDialog(1);
    c.user(dialog);
    EXPECT_TRUE(dialog->btnApply->Enabled());
    dialog->btnApplyClick(dialog->btnApply);
    EXPECT_FALSE(dialog->btnApply->Enabled());
    // An apply first asks whether the card can be reconfigured and then sends the record, once
    // each. The parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(Requests(), (Words{"reconfigurable", "setconfig"}));
    c.stored(CardRecord(2));
    dialog->Free();
  }
}

TEST_F(SettingsTest, TheGroupBoxHidesTheUsersChoiceOnlyWhileTicked) {
  block.Records[0].Master = -1;
  block.Records[0].SyncPlay = -1;
  block.Records[0].SyncGroup = 0;
  TdlgCfg* dialog = MakeDialog(0);
  // The box is changed away from its loaded state first. What comes back later must then be the
  // user's own choice and not the value from the record.
  dialog->chkSyncPlay->SetChecked(false);
  dialog->chkSyncGroup->SetChecked(true);
  EXPECT_TRUE(dialog->chkSyncPlay->Checked());
  EXPECT_FALSE(dialog->chkSyncPlay->Enabled());
  dialog->chkSyncGroup->SetChecked(false);
  EXPECT_FALSE(dialog->chkSyncPlay->Checked());
  EXPECT_TRUE(dialog->chkSyncPlay->Enabled());
  // Slave and back: the own choices come back.
  dialog->btnSlave->SetChecked(true);
  EXPECT_TRUE(dialog->chkSyncPlay->Checked());
  // Slave had forced the group box on as well. Its own unticked state must return too, or it would
  // go on forcing the play box.
  dialog->btnMaster->SetChecked(true);
  EXPECT_FALSE(dialog->chkSyncPlay->Checked());
  EXPECT_FALSE(dialog->chkSyncGroup->Checked());
  dialog->Free();
}

// The master flag goes into the shared block without waiting for Apply, so leaving master mode has
// to set it back to 0 there as well.
TEST_F(SettingsTest, ChoosingAModeWritesTheMasterFlagIntoTheSharedBlockAtOnce) {
  block.Records[2].Master = 0;
  TdlgCfg* dialog = MakeDialog(2);
  dialog->btnMaster->SetChecked(true);
  EXPECT_EQ(block.Records[2].Master, -1);
  EXPECT_EQ(block.Records[2].SyncActive1, 0) << "nothing else before an apply";
  dialog->btnAutonom->SetChecked(true);
  EXPECT_EQ(block.Records[2].Master, 0);
  dialog->Free();
}

// The cases fit a gap of at least 2 between the bars. The bar the user moved keeps its place and
// the other gives way: Kerning 3 pushes Preload from 4 to 5, and Preload 2 pulls Kerning from 1 to
// 0. With 2 and 8 the gap is wide enough and nothing else moves.
TEST_F(SettingsTest, EachGigaSamplerMoveSendsOneCorrectedPairAndLeavesApplyAlone) {
  struct Case {
    int kerning, preload;
    bool moveKerning;
    int to;
    int shownKerning, shownPreload;
  } cases[] = {
      {0, 4, true, 3, 3, 5},    // the latency follows the granularity
      {1, 8, false, 2, 0, 2},   // the lowest latency forces the finest granularity
      {1, 8, true, 2, 2, 8},    // nothing to correct
      {3, 2, false, 10, 3, 10}, // a pair loaded out of order is corrected only by a move
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kerning << "/" << c.preload << " to " << c.to);
    block.Records[0].Kerning = c.kerning;
    block.Records[0].Preload = c.preload;
    TdlgCfg* dialog = MakeDialog(0);
    // Opening the page sends nothing, even for the pair 3/2, so the request counted below comes
    // from the move.
    EXPECT_TRUE(Requests().empty());
    (c.moveKerning ? dialog->tckKerning : dialog->tckPreload)->SetPosition(c.to);
    EXPECT_EQ(dialog->tckKerning->Position(), c.shownKerning);
    EXPECT_EQ(dialog->tckPreload->Position(), c.shownPreload);
    // A correction moves the second bar too, yet one move by the user must lead to one request
    // carrying the final pair.
    EXPECT_EQ(Requests(), Words{"setconfig_onthefly"});
    EXPECT_FALSE(dialog->btnApply->Enabled());
    EXPECT_EQ(dialog->workRecord.Kerning, c.kerning) << "taken only on apply";
    dialog->Free();
  }
}

}  // namespace

namespace {

// The user's hand on a bar: a click on its knob, then one step with the arrow key.
TEST_F(SettingsTest, AKeyStepOnAGigaSamplerBarSendsOneRequest) {
  TdlgCfg* dialog = OpenFromControlWindow();
  ASSERT_NE(dialog, nullptr);
  // Drops what was logged while the dialog opened, so the last check counts the key step alone.
  Requests();
  TTrackBar* bar = dialog->tckKerning;
  const int before = bar->Position();
  // The click has to hit the knob itself: it readies the bar for the arrow key and must leave the
  // position alone, which the check after it confirms.
  const TPoint knob = TrackBarKnob(bar);
  SimulateClick(bar, knob.X, knob.Y);
  EXPECT_EQ(bar->Position(), before);
  // The key is sent to the dialog and not to the bar, so it moves this bar because of the click
  // before it.
  SimulateKey(dialog, skRight);
  Application->ProcessMessages();
  EXPECT_EQ(bar->Position(), before + 1);
  EXPECT_EQ(Requests(), Words{"setconfig_onthefly"});
  EXPECT_FALSE(dialog->btnApply->Enabled());
}

}  // namespace
