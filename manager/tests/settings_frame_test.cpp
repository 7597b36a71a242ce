// The settings dialog's frame: opened from the control window's box, walked through the cards
// with ">>", applied, cancelled and closed, with the control window's handshake, the view state
// kept per card, and a card that is in use.
#include <gtest/gtest.h>

#include <list>
#include <memory>

#include "forms/simulate.h"
#include "manager/driverlink/DeviceMap.h"
#include "manager/shell/about.h"
#include "manager/tests/settings_fixture.h"
#include "platform/winmm/wave.h"

namespace {

using Words = std::vector<std::string>;

constexpr const char* kNotNowText =
    "Die Einstellungen des Tarn 8 Midi Treibers können derzeit nicht geändert werden.\r\n"
    "Beenden Sie erst alle Anwendungen, welche die Tarn 8 Midi verwenden.";

void Press(TButton* button) { SimulateClick(button, 10, 10); }

// What one card's dialog showed when ">>" opened it.
struct Visit {
  // Counted from 1, as in the caption, while cardIndex counts from 0.
  int card;
  bool nextEnabled;
  bool applyEnabled;
  // The dialog's offset from the one whose ">>" opened it, not from the screen.
  int dx, dy;
  int port;
};

// Walks the chain of modal dialogs by recursion. Pressing ">>" does not return while the new
// dialog is open, so all work on that dialog runs as a ModalAction from inside its loop: it
// records the visit, goes on to the next card and then cancels. Visits are therefore in ascending
// card order, while beforeCancel and the cancels run from the last card back to card 2.
class CardWalk {
 public:
  // Before the cancel of each dialog of the walk (cards 2 and on), this runs on it.
  std::function<void(TdlgCfg*)> beforeCancel = [](TdlgCfg*) {};

  // Can be called again on the same opener: the visits start anew, while the finished actions of
  // earlier walks stay in the list until the CardWalk goes.
  std::vector<Visit> Walk(TdlgCfg* first) {
    visits_.clear();
    Next(first);
    return visits_;
  }

 private:
  void Next(TdlgCfg* opener) {
    actions_.emplace_back([this, opener] {
      TdlgCfg* d = NextDialog(opener);
      visits_.push_back({d->cardIndex + 1, d->btnNext->Enabled(), d->btnApply->Enabled(), d->Left() - opener->Left(),
                         d->Top() - opener->Top(), d->lstDevice->ItemIndex()});
      // Returns only when all later cards are closed again, so beforeCancel sees this dialog as
      // the last one open.
      if (d->btnNext->Enabled()) Next(d);
      beforeCancel(d);
      Press(d->btnCancel);
    }, [opener] {
      // Visible and modal together mean that ">>" has reached the dialog's own loop; before that
      // the dialog may exist but cannot yet be cancelled like a modal one.
      TdlgCfg* d = NextDialog(opener);
      return d != nullptr && d->Visible() && d->Modal();
    });
    // Posted before the press, because the press blocks until the dialog it opens has ended.
    actions_.back().Post();
    Press(opener->btnNext);
  }

  // A list, because a nested Next adds an action while the outer one is still running: its
  // elements stay in place, and a ModalAction can be neither copied nor moved.
  std::list<ModalAction> actions_;
  std::vector<Visit> visits_;
};

TEST_F(SettingsTest, TheBoxOpensCardOneAndGreaterWalksToTheLastCard) {
  TdlgCfg* first = OpenFromControlWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Requests(), Words{"getconfig"});
  EXPECT_TRUE(first->Visible());
  EXPECT_FALSE(first->Modal());
  EXPECT_EQ(first->Caption(), "Tarn 8 Midi Einstellungen Karte #1");
  EXPECT_EQ(first->ClientWidth(), 449);
  EXPECT_EQ(first->ClientHeight(), 512);
  EXPECT_FALSE(first->btnApply->Enabled());
  EXPECT_TRUE(first->btnNext->Enabled());

  CardWalk walk;
  walk.beforeCancel = [](TdlgCfg* d) {
    if (d->cardIndex == 1) {
      d->lstDevice->UserSelect(3);  // kept for card 2 only
      // Cards 3 and 4 are already recorded and closed here, so the move does not change their
      // offsets. In the second round card 2 must again appear 24 pixels from card 1: the chosen
      // port is remembered, this place is not.
      d->SetBounds(5, 5, d->Width(), d->Height());
    }
  };
  // The first round leaves a port choice behind on card 2, and the second must find it there and
  // on no other card.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto visits = walk.Walk(first);
    ASSERT_EQ(visits.size(), 3u);
    for (std::size_t i = 0; i < visits.size(); ++i) {
      EXPECT_EQ(visits[i].card, static_cast<int>(i) + 2);
      // Entries 0 and 1 are cards 2 and 3, which have a successor; entry 2 is card 4, the last.
      EXPECT_EQ(visits[i].nextEnabled, i < 2);
      EXPECT_FALSE(visits[i].applyEnabled);
      EXPECT_EQ(visits[i].dx, 24);
      EXPECT_EQ(visits[i].dy, 24);
      EXPECT_EQ(visits[i].port, round == 1 && visits[i].card == 2 ? 3 : 0) << visits[i].card;
    }
  }
  EXPECT_EQ(NextDialog(first), nullptr) << "each card's dialog is destroyed when it closes";
  EXPECT_TRUE(Requests().empty()) << "cancel sends nothing";
  EXPECT_EQ(first->lstDevice->ItemIndex(), 0);
}

TEST_F(SettingsTest, BrowsingKeepsApplyDisabledWhateverTheStoredFilters) {
  // Stream optimising on, filters off, some command words partly or wholly set and three system
  // bits: a record in which a fill that counted as a user's change would show up in Apply.
  for (auto& port : block.Records[0].Midi) port = MidiFilterRecord{-1, 0, {0x1111, 0, 0, 0, 0, 0, 0xFFFF}, 0x4081};
  // One port with its filters on, so that browsing also switches the filter groups between
  // disabled and enabled.
  block.Records[0].Midi[mpOut2].FiltersOn = -1;
  TdlgCfg* dialog = MakeDialog(0);
  dialog->Show();
  for (int port = 0; port < 4; ++port) {
    dialog->lstDevice->UserSelect(port);
    for (int command = 0; command < 7; ++command) dialog->lstCommand->UserSelect(command);
    // Channels 0, 5, 10 and 15, from the first entry to the last.
    dialog->lstChannel->UserSelect(port * 5);
    for (int page = 0; page < 3; ++page) dialog->pgFilterView->UserSelect(page);
  }
  dialog->pgMain->UserSelect(1);
  EXPECT_FALSE(dialog->btnApply->Enabled());
  dialog->Free();
}

TEST_F(SettingsTest, OkWithoutChangesClosesAtOnceAndTheControlWindowForgetsTheDialog) {
  TdlgCfg* dialog = OpenFromControlWindow();
  ASSERT_NE(dialog, nullptr);
  Requests();
  Press(dialog->btnOk);
  Application->ProcessMessages();
  EXPECT_EQ(dlgCfg, nullptr);
  EXPECT_FALSE(MixControlWnd->chkSettings->Checked());
  // Without a change the driver is not even asked whether it is reconfigurable.
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(SettingsTest, OkAppliesAndCardTwosApplyCarriesCardOnesMasterFlag) {
  TdlgCfg* first = OpenFromControlWindow();
  ASSERT_NE(first, nullptr);
  // This one tick changes two fields of card 1's record, Master and SyncActive1. Card 2's apply
  // below may store only the first of them; the second has to wait for card 1's own OK.
  first->btnMaster->SetChecked(true);  // not applied on card 1
  CardWalk walk;
  walk.beforeCancel = [](TdlgCfg* d) {
    // Cards 3 and 4 are only cancelled, so the single pair of requests expected below is card 2's.
    if (d->cardIndex != 1) return;
    d->chkWriteIsPlayCursor->SetChecked(!d->chkWriteIsPlayCursor->Checked());
    // The walk still presses Cancel after this, but the record has been sent by then.
    Press(d->btnOk);
  };
  Requests();
  walk.Walk(first);
  EXPECT_EQ(Requests(), (Words{"reconfigurable", "setconfig"}));
  EXPECT_EQ(CardRecord(1).Master, -1);
  EXPECT_EQ(CardRecord(1).SyncActive1, 0) << "card 1's other changes stay in its dialog";
  EXPECT_TRUE(first->btnApply->Enabled());

  Press(first->btnOk);
  Application->ProcessMessages();
  EXPECT_EQ(Requests(), (Words{"reconfigurable", "setconfig"}));
  EXPECT_EQ(CardRecord(1).SyncActive1, -1);
  EXPECT_EQ(dlgCfg, nullptr);
}

TEST_F(SettingsTest, ACardInUseKeepsTheDialogOpenUntilCancel) {
  // Must come before waveOutOpen, which takes the device number from the map.
  BuildDeviceMap();
  // 16-bit stereo: a block is 2 * 16 / 8 = 4 bytes, and 44100 blocks make 176400 bytes a second.
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  HWAVEOUT playing = 0;
  ASSERT_EQ(waveOutOpen(&playing, static_cast<UINT>(deviceMap.outDeviceIds[0]), &pcm, 0, 0, 0), MMSYSERR_NOERROR);

  TdlgCfg* dialog = OpenFromControlWindow();
  ASSERT_NE(dialog, nullptr);
  dialog->chkRestrictedDev->SetChecked(!dialog->chkRestrictedDev->Checked());
  Requests();
  // OK and Apply have to be refused alike, and the refused change has to survive the first attempt
  // for the second to ask again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Press(attempt == 0 ? dialog->btnOk : dialog->btnApply);
    Application->ProcessMessages();
    EXPECT_EQ(dlgCfg, dialog) << attempt;
    EXPECT_TRUE(dialog->Visible()) << attempt;
    EXPECT_TRUE(dialog->btnApply->Enabled()) << attempt;
    // The refusal comes before the write: no "setconfig" follows.
    EXPECT_EQ(Requests(), Words{"reconfigurable"}) << attempt;
    const auto shown = boxes_.boxes();
    // The recorder keeps the boxes of both attempts, two for each, so the second attempt's are at
    // 2 and 3.
    ASSERT_EQ(shown.size(), 2u * (attempt + 1));
    EXPECT_EQ(shown[2 * attempt].caption, "Tarn 8 Midi Info");
    EXPECT_EQ(shown[2 * attempt].flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(shown[2 * attempt + 1].caption, "Fehler");
    EXPECT_EQ(shown[2 * attempt + 1].text, kNotNowText);
    EXPECT_EQ(shown[2 * attempt + 1].owner, dialog->Handle());
  }
  Press(dialog->btnCancel);
  Application->ProcessMessages();
  EXPECT_EQ(dlgCfg, nullptr);
  EXPECT_TRUE(Requests().empty());
  ASSERT_EQ(waveOutClose(playing), MMSYSERR_NOERROR);
}

// A driver that does not answer is not a card in use: its box says so, and the dialog stays.
TEST_F(SettingsTest, AnUnansweredApplySaysTheDriverDidNotAnswer) {
  TdlgCfg* dialog = OpenFromControlWindow();
  ASSERT_NE(dialog, nullptr);
  dialog->chkWriteIsPlayCursor->SetChecked(!dialog->chkWriteIsPlayCursor->Checked());
  // Broken only now, because opening the dialog needs a working read.
  BreakRundll();
  Press(dialog->btnOk);
  Application->ProcessMessages();
  EXPECT_EQ(dlgCfg, dialog);
  const auto shown = boxes_.boxes();
  // One box, where a card in use brings two.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "Fehler");
  EXPECT_EQ(shown[0].text, "Der Tarn 8 Midi Treiber hat nicht rechtzeitig geantwortet. \r\n"
                           "Keine Audiofunktionen auf diesem Gerät verfügbar.");
  EXPECT_EQ(shown[0].owner, dialog->Handle());
  Press(dialog->btnCancel);
  Application->ProcessMessages();
}

TEST_F(SettingsTest, AFailedReadLeavesTheSettingsClosedWithoutAWord) {
  BreakRundll();
  EXPECT_EQ(OpenFromControlWindow(), nullptr);
  // The box was ticked to open the dialog and has to come back unticked when the read fails.
  EXPECT_FALSE(MixControlWnd->chkSettings->Checked());
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(SettingsTest, ClearingTheBoxClosesTheDialogAsCancelDoes) {
  TdlgCfg* dialog = OpenFromControlWindow();
  ASSERT_NE(dialog, nullptr);
  // A pending change, so that the empty log below shows it was dropped and not applied on closing.
  dialog->chkWriteIsPlayCursor->SetChecked(!dialog->chkWriteIsPlayCursor->Checked());
  Requests();
  MixControlWnd->chkSettings->SetChecked(false);
  Application->ProcessMessages();
  EXPECT_EQ(dlgCfg, nullptr);
  EXPECT_TRUE(Requests().empty());
  // Ticked again: the record is read anew and Apply starts disabled.
  dialog = OpenFromControlWindow();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Requests(), Words{"getconfig"});
  EXPECT_FALSE(dialog->btnApply->Enabled());
}

TEST_F(SettingsTest, InfoShowsTheAboutBox) {
  TdlgCfg* dialog = OpenFromControlWindow();
  ASSERT_NE(dialog, nullptr);
  bool shown = false;
  // Prepared and posted ahead of the press on btnAbout, which returns only after the about box has
  // been closed from within its own loop.
  ModalAction press([&] {
    shown = true;
    Press(AboutBox->OKButton);
  }, [] { return AboutBox->Visible() && AboutBox->Modal(); });
  press.Post();
  Press(dialog->btnAbout);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(dialog->Visible());
}

}  // namespace

namespace {

// The control window closing (the session ends) while ">>" has cards 2 and 3 open modally: the
// modal dialogs end first, then the first card's, and nothing is sent.
TEST_F(SettingsTest, ClearingTheBoxWhileFurtherCardsAreOpenEndsThemAll) {
  TdlgCfg* first = OpenFromControlWindow();
  ASSERT_NE(first, nullptr);
  Requests();
  bool reachedThird = false;
  TdlgCfg* second = nullptr;
  // Declared before onSecond, whose action posts it. It closes the control window while the
  // presses of both ">>" buttons are still waiting on the stack.
  ModalAction onThird([&] {
    reachedThird = true;
    MixControlWnd->Close();
  }, [&] {
    // second stays null until onSecond has run, and there is no third dialog to look for before
    // that.
    TdlgCfg* third = second ? NextDialog(second) : nullptr;
    return third != nullptr && third->Visible() && third->Modal();
  });
  ModalAction onSecond([&] {
    second = NextDialog(first);
    // Posted first, since the press on the next line does not return until card 3 has ended.
    onThird.Post();
    Press(second->btnNext);
  }, [&] {
    TdlgCfg* d = NextDialog(first);
    return d != nullptr && d->Visible() && d->Modal();
  });
  onSecond.Post();
  Press(first->btnNext);  // returns once the chain has ended
  EXPECT_TRUE(reachedThird);
  EXPECT_EQ(dlgCfg, nullptr);
  EXPECT_FALSE(MixControlWnd->chkSettings->Checked());
  Application->ProcessMessages();  // the first card is freed by now
  for (int i = 0; i < Application->ComponentCount(); ++i) {
    EXPECT_EQ(dynamic_cast<TdlgCfg*>(Application->Components(i)), nullptr) << "a settings dialog is left";
  }
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
