// The input mixer: its set-up for one to four cards, the areas and the heights that follow them,
// faders, link boxes and mutes as the driver receives them, the meter feed, placement, and its
// life under the control window's box. The fake driver counts what reaches the driver; the last
// tests run the whole chain to the simulated card.
#include <gtest/gtest.h>

#include <thread>

#include "forms/simulate.h"
#include "forms/sysmenu.h"
#include "manager/controls/Formutil.h"
#include "manager/mixer/MixerValues.h"
#include "manager/shell/MixerBox.h"
#include "manager/tests/mixer_fixture.h"
#include "platform/winmm/timer.h"
#include "testsupport/audio_server.h"
#include "testsupport/forms/reference_image.h"

namespace {

using namespace std::chrono_literals;
using mgrtest::FakeMessage;
using mgrtest::FakeWaveDriver;

// Perform runs the window's handler before it returns, so a test can step the polling and the
// falling one message at a time and check the meters right after, with no timer involved.
void Tick(TForm* window, UINT message) { window->Perform(message, 0, 0); }

// The expected widths are 320 pixels per card plus 19 that do not grow with the cards: 320 + 19 =
// 339 for one, 4 * 320 + 19 = 1299 for four.
TEST_F(InputMixerTest, SizeLimitsSpanAllCardsAndHoldTheHeight) {
  struct Case {
    int cards;
    LONG widestClient;  // every card's strips
    int copiedMeters;
  } cases[] = {{1, 339, 0}, {4, 1299, 24}};
  for (const auto& c : cases) {
    StartOnFake(c.cards);
    ASSERT_NE(Open(), nullptr) << c.cards;
    const MINMAXINFO limits = mixer()->SizeLimits();
    // Title and frame depend on the window manager or theme, so they are measured as outer less
    // client height and added to the fixed 464. The same outer height is expected as minimum and
    // maximum, which is what stops the user from changing it.
    const LONG outerHeight = mixer()->Height() - mixer()->ClientHeight() + 464;
    const LONG widest = c.widestClient + mixer()->Width() - mixer()->ClientWidth();
    EXPECT_EQ(limits.ptMaxTrackSize.x, widest) << c.cards;
    EXPECT_EQ(limits.ptMaxSize.x, widest) << c.cards;
    EXPECT_EQ(limits.ptMinTrackSize.x, 112) << c.cards;
    EXPECT_EQ(limits.ptMinTrackSize.y, outerHeight) << c.cards;
    EXPECT_EQ(limits.ptMaxTrackSize.y, outerHeight) << c.cards;
    EXPECT_EQ(mixer()->ClientHeight(), 464) << c.cards;
    for (int channel = 1; channel <= 8 * c.cards; ++channel) {
      ASSERT_NE(Meter(channel), nullptr) << channel;
      ASSERT_NE(Fader(channel), nullptr) << channel;
    }
    // A step of 80 is the width of one pair's strips, so a scroll arrow moves by whole pairs.
    EXPECT_EQ(mixer()->ScrollBox->HorzScrollBar()->Increment(), 80);
    // The fixture is taken down by hand so that the next case starts afresh. The test framework
    // calls TearDown once more after the body, so it has to bear a call with nothing left to end.
    TearDown();
  }
}

// The heights add up from the parts: the meters take 185, the sliders 180, and 49 more go only
// when both areas are hidden, because the whole group then disappears. That leaves 464 - 414 = 50
// for the check panel.
TEST_F(InputMixerTest, HidingBothAreasLeavesTheCheckPanelAndEitherBringsTheMixerBack) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  const int client = mixer()->ClientHeight();
  // fixedHeight belongs to the class and not to one window, so the test notes its value first and
  // expects the same value back once everything is shown again.
  const int fixed = TfrmAnalogInp::fixedHeight;
  EXPECT_EQ(client, 464);

  mixer()->chkPeakMeter->SetChecked(false);
  EXPECT_EQ(mixer()->ClientHeight(), client - 185);
  // The sliders move up by exactly the height of the hidden meter area.
  EXPECT_EQ(mixer()->pnSliders->Top(), 194 - 185);
  mixer()->chkGainSlider->SetChecked(false);
  EXPECT_EQ(mixer()->ClientHeight(), client - (185 + 180 + 49));
  EXPECT_EQ(TfrmAnalogInp::fixedHeight, fixed - (185 + 180 + 49));
  EXPECT_FALSE(mixer()->grpInput->Visible());
  EXPECT_TRUE(mixer()->pnChecks->Visible());

  // The check panel hidden too: only title and frame are left; its menu entry brings it back.
  mixer()->ToggleCheckPanel();
  EXPECT_EQ(mixer()->ClientHeight(), 0);
  // The entry is sent as the system menu would send it. With a client height of 0 no control is
  // left to click, so this way back has to work.
  mixer()->Perform(WM_SYSCOMMAND, SystemMenuCommand(mixer()->pnChecks), 0);
  EXPECT_TRUE(mixer()->pnChecks->Visible());
  EXPECT_EQ(mixer()->ClientHeight(), 50);

  mixer()->Perform(WM_SYSCOMMAND, SystemMenuCommand(mixer()->chkGainSlider), 0);
  EXPECT_TRUE(mixer()->chkGainSlider->Checked());
  EXPECT_TRUE(mixer()->grpInput->Visible());
  // The sliders return with the group's 49 while the meters stay hidden: 50 + 49 + 180 = 279, the
  // same height as after hiding the meters alone.
  EXPECT_EQ(mixer()->ClientHeight(), 50 + 49 + 180);
  EXPECT_EQ(mixer()->pnNumbers->Top(), 374 - 185);
  mixer()->chkPeakMeter->SetChecked(true);
  EXPECT_EQ(mixer()->ClientHeight(), client);
  EXPECT_EQ(TfrmAnalogInp::fixedHeight, fixed);
  EXPECT_EQ(mixer()->pnNumbers->Top(), 374);
}

TEST_F(InputMixerTest, AHiddenCheckPanelLetsTheMixerFillTheWindow) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  mixer()->ToggleCheckPanel();
  // 464 less the 50 of the check panel.
  EXPECT_EQ(mixer()->ClientHeight(), 414);
  // With the check panel gone the group is aligned to the whole client area; line it up at the top
  // again when the panel returns, or there is no room for the panel below it.
  EXPECT_EQ(mixer()->grpInput->Align(), alClient);
  mixer()->chkGainSlider->SetChecked(false);  // by its menu entry only, the panel being hidden
  EXPECT_EQ(mixer()->grpInput->Height(), 414 - 180);
  mixer()->ToggleCheckPanel();
  EXPECT_EQ(mixer()->grpInput->Align(), alTop);
  EXPECT_EQ(mixer()->ClientHeight(), 414 - 180 + 50);
}

TEST_F(InputMixerTest, LinkedFadersSendTheirPairAsTheDriverShouldSeeIt) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  // LinkBox counts pairs from 0 while Fader, Meter and MuteButton count channels from 1, so pair 1
  // is channels 3 and 4.
  TCheckBox* link = LinkBox(1);  // channels 3 and 4
  ASSERT_NE(link, nullptr);
  link->SetChecked(false);
  EXPECT_TRUE(fake_.Sent(DM_IN_SET_GAIN).empty()) << "clearing a link box sends nothing";
  Fader(4)->SetPosition(100);
  ASSERT_EQ(fake_.Sent(DM_IN_SET_GAIN).size(), 1u);
  // A driver message carries both words of a pair, so moving channel 4 alone also sends channel 3
  // where it stands, at 31. The left word is the odd channel.
  EXPECT_EQ(fake_.Sent(DM_IN_SET_GAIN)[0].param1, MakeStereo(GainWord(31), GainWord(100)));
  // Devices are pairs counted from 0 across all cards: channels 3 and 4 are device 1, channels 11
  // and 12 are device 5.
  EXPECT_EQ(fake_.Sent(DM_IN_SET_GAIN)[0].device, 1u);

  // The cases build on each other. Checking the box pulls fader 4 from 100 down to the left
  // fader's 31, with two sends that both already carry 31 in each word; the second case then needs
  // the box still checked and sends once.
  struct Case {
    const char* what;
    std::function<void()> act;
    size_t sends;
    int position;
  } cases[] = {
      {"checking the box over faders apart", [&] { link->SetChecked(true); }, 2, 31},
      {"moving a linked fader", [&] { Fader(4)->SetPosition(120); }, 1, 120},
  };
  for (const auto& c : cases) {
    fake_.messages.clear();
    c.act();
    const auto sent = fake_.Sent(DM_IN_SET_GAIN);
    ASSERT_EQ(sent.size(), c.sends) << c.what;
    for (const FakeMessage& m : sent) EXPECT_EQ(m.param1, MakeStereo(GainWord(c.position), GainWord(c.position))) << c.what;
    EXPECT_EQ(Fader(3)->Position(), c.position) << c.what;
    EXPECT_EQ(Fader(4)->Position(), c.position) << c.what;
  }
}

// A screen reader hears the gain the card applies, not the scale beside the knob, which reads
// "+1 dB" at the card's 0 dB.
TEST_F(InputMixerTest, AFaderTellsAssistiveTechnologyTheGainTheCardApplies) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  // The text is in whole decibels, so neighbouring positions can share one: 103 and 104 both read
  // -10 dB, 0x80 and 129 both 0 dB.
  const struct {
    int position;
    const char* text;
  } cases[] = {{164, "+18 dB"}, {149, "+10 dB"}, {0x80, "0 dB"},   {103, "-10 dB"}, {84, "-20 dB"},
               {53, "-30 dB"},  {34, "-40 dB"},  {31, "-42 dB"}, {104, "-10 dB"}, {129, "0 dB"}};
  for (const auto& c : cases) {
    Fader(1)->SetPosition(c.position);
    TAccessibleValue value;
    ASSERT_TRUE(Fader(1)->AccessibleValue(value));
    EXPECT_EQ(value.text, c.text) << c.position;
    // The number reported stays the raw fader position; only the text is in decibels.
    EXPECT_EQ(value.current, c.position);
  }
}

TEST_F(InputMixerTest, MuteButtonsSendTheirPairAndShowWhatTheDriverHolds) {
  StartOnFake(2);
  fake_.values[{DM_IN_GET_MUTE, 5}] = MakeStereo(0x0000, 0xFFFF);  // card 2, channels 11 and 12
  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(MuteButton(11)->Down());
  EXPECT_TRUE(MuteButton(12)->Down());
  EXPECT_EQ(MuteButton(9)->Hint(), "Stummschaltung Kanal 9 An/Aus");
  EXPECT_EQ(LinkBox(0)->Hint(), "Verbinde/Trenne Fader 1-2");
  EXPECT_EQ(LinkBox(4)->Hint(), "Verbinde/Trenne Fader 9-10");
  EXPECT_EQ(mixer()->chkPeakMeter->Hint(), "Zeige/VerdeckeLevel Meter Bereich");

  // One card is 320 pixels wide. The button has to be scrolled into view, and the scroll handled,
  // before a simulated click can land on it.
  mixer()->ScrollBox->HorzScrollBar()->SetPosition(320);  // card 2 in view
  Application->ProcessMessages();
  SimulateClick(MuteButton(11), 5, 5);
  const auto sent = fake_.Sent(DM_IN_SET_MUTE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].device, 5u);
  // Channel 12 was muted from the start, so muting 11 must send both words set. A right word of 0
  // here would unmute channel 12 by accident.
  EXPECT_EQ(sent[0].param1, MakeStereo(0xFFFF, 0xFFFF));
}

TEST_F(InputMixerTest, CopiesOfTheLinkBoxesAreNamedAfterTheirChannelsAndKeepTheirState) {
  StartOnFake(2);
  ASSERT_NE(Open(), nullptr);
  // The names join the two channel numbers of the pair, so 9 and 10 give chkLink910.
  for (const char* name : {"chkLink910", "chkLink1112", "chkLink1314", "chkLink1516"}) {
    EXPECT_NE(dynamic_cast<TCheckBox*>(mixer()->FindComponent(name)), nullptr) << name;
  }
  // A box on the copied second card is used on purpose: its state has to survive the window being
  // destroyed and made anew, when the copy is found again by its name.
  dynamic_cast<TCheckBox*>(mixer()->FindComponent("chkLink1112"))->SetChecked(false);
  CloseByUser();
  ASSERT_EQ(mixer(), nullptr);
  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(dynamic_cast<TCheckBox*>(mixer()->FindComponent("chkLink1112"))->Checked());
  EXPECT_TRUE(dynamic_cast<TCheckBox*>(mixer()->FindComponent("chkLink910"))->Checked());
}

TEST_F(InputMixerTest, ARestoredPlacementMovesNoFaderAndHidesTheMeterAreaBeforeTheFirstShow) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  LinkBox(0)->SetChecked(false);
  mixer()->chkPeakMeter->SetChecked(false);
  CloseByUser();

  // The gains change while the window is closed, and the record is emptied, so whatever is counted
  // below comes from reopening alone.
  fake_.values[{DM_IN_GET_GAIN, 0}] = MakeStereo(GainWord(40), GainWord(90));
  fake_.messages.clear();
  int heightAtShow = 0;
  TfrmAnalogInp* reopened = Open();
  ASSERT_NE(reopened, nullptr);
  heightAtShow = reopened->ClientHeight();
  EXPECT_EQ(heightAtShow, 464 - 185);
  EXPECT_FALSE(reopened->pnMeters->Visible());
  EXPECT_EQ(Fader(1)->Position(), 40);
  EXPECT_EQ(Fader(2)->Position(), 90) << "an unlinked pair stays apart";
  EXPECT_TRUE(fake_.Sent(DM_IN_SET_GAIN).empty()) << "reading the gains sends none back";
  // The wait gives a poll timer started by mistake the time to show itself before the check that
  // no metering message was sent.
  std::this_thread::sleep_for(250ms);
  Application->ProcessMessages();
  for (UINT code : {DM_IN_METER_START, DM_IN_METER_READ, DM_IN_METER_STOP}) {
    EXPECT_TRUE(fake_.Sent(code).empty()) << std::hex << code;
  }
  mixer()->chkPeakMeter->SetChecked(true);
  // One start for each of the card's four pairs.
  EXPECT_EQ(fake_.Sent(DM_IN_METER_START).size(), 4u);
}

TEST_F(InputMixerTest, HidingTheMeterAreaStopsBothTimersAndThePolling) {
  StartOnFake(2);
  ASSERT_NE(Open(), nullptr);
  // The feed is a member of the window, so this reference holds only while the window is open;
  // hiding the area does not destroy it.
  const TMeterFeed& feed = mixer()->meterFeed;
  EXPECT_TRUE(feed.Metering());
  EXPECT_NE(feed.DecayTimer(), 0u);
  EXPECT_NE(feed.PollTimer(), 0u);
  // Polling must be seen running first, or the later check that the reads stand still would prove
  // nothing. Two cards have eight pairs, hence eight reads.
  ASSERT_TRUE(Until([&] { return fake_.Sent(DM_IN_METER_READ).size() >= 8; }));

  mixer()->chkPeakMeter->SetChecked(false);
  EXPECT_FALSE(feed.Metering());
  EXPECT_EQ(feed.DecayTimer(), 0u);
  EXPECT_EQ(feed.PollTimer(), 0u);
  EXPECT_EQ(fake_.Sent(DM_IN_METER_STOP).size(), 8u);
  Application->ProcessMessages();  // a tick posted before the stop is still read
  const size_t reads = fake_.Sent(DM_IN_METER_READ).size();
  std::this_thread::sleep_for(300ms);
  Application->ProcessMessages();
  EXPECT_EQ(fake_.Sent(DM_IN_METER_READ).size(), reads);
}

TEST_F(InputMixerTest, AMeterFallsOneLampPerTickAndDropsItsPeakAfterThreeSeconds) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  mixer()->chkPeakMeter->SetChecked(false);  // the window's own timers out of the way
  // The entry holds the left and right peak of device 0, that is of channels 1 and 2.
  fake_.peaks[0] = {32767, 16422};
  Tick(mixer(), WM_METER_POLL);
  TLevelMeter* loud = Meter(1);
  EXPECT_EQ(loud->Level(), 32767);
  EXPECT_EQ(Meter(2)->Level(), 16422);
  const int top = loud->LitTop();
  const int peak = loud->PeakLumi();
  // Full scale, 32767, lights the topmost lamp; lamps are counted from 0.
  EXPECT_EQ(top, loud->LumiCount() - 1);
  fake_.peaks[0] = {0, 0};
  // The lit column drops from the first tick on, one lamp each, while the peak lamp stays through
  // tick 74. Seventy-five ticks make three seconds only at 40 ms a tick, so the count and the fall
  // period belong together.
  for (int tick = 1; tick <= 74; ++tick) {
    Tick(mixer(), WM_METER_FALL);
    if (tick <= 5) {
      EXPECT_EQ(loud->LitTop(), top - tick) << tick;
    }
    EXPECT_EQ(loud->PeakLumi(), peak) << tick;
  }
  Tick(mixer(), WM_METER_FALL);
  EXPECT_NE(loud->PeakLumi(), peak) << "the peak lamp goes out at the 75th tick";
}

TEST_F(InputMixerTest, APairThatCannotStartMeteringKeepsEveryMeterStill) {
  StartOnFake(2);
  fake_.failing.insert({DM_IN_METER_START, 5});  // card 2, channels 11-12
  // Every pair has a signal waiting, so a meter that were polled despite the failed start would
  // leave 0.
  for (UINT device = 0; device < 8; ++device) fake_.peaks[device] = {20000, 20000};
  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(mixer()->meterFeed.Metering());
  EXPECT_EQ(mixer()->meterFeed.PollTimer(), 0u);
  // Devices 0 to 4 start and device 5 fails, which makes six messages; devices 6 and 7 are not
  // asked.
  EXPECT_EQ(fake_.Sent(DM_IN_METER_START).size(), 6u) << "the start ends at the first failure";
  std::this_thread::sleep_for(300ms);
  Application->ProcessMessages();
  for (int channel = 1; channel <= 16; ++channel) EXPECT_EQ(Meter(channel)->Level(), 0) << channel;

  // Showing the area again tries again, sending the start to the pairs that did start.
  fake_.failing.clear();
  mixer()->chkPeakMeter->SetChecked(false);
  mixer()->chkPeakMeter->SetChecked(true);
  EXPECT_TRUE(mixer()->meterFeed.Metering());
  // Channel 16 is the right word of device 7, beyond the pair that failed, so its level shows that
  // the new start went all the way through.
  EXPECT_TRUE(Until([&] { return Meter(16)->Level() == 20000; }));
}

TEST_F(InputMixerTest, AFailedMuteReadLeavesAWindowWithoutLimitsMeteringOrMenuExtras) {
  StartOnFake(1);
  fake_.failing.insert({DM_IN_GET_MUTE, FakeWaveDriver::kAnyDevice});
  ASSERT_NE(Open(), nullptr);
  EXPECT_FALSE(mixer()->Ready());
  EXPECT_TRUE(mixer()->Visible());
  EXPECT_EQ(fake_.Sent(DM_IN_GET_MUTE).size(), 1u) << "the reads end at the first failure";
  // The gains are read after the mutes, so a failed mute read means that no gain is asked for
  // either.
  EXPECT_TRUE(fake_.Sent(DM_IN_GET_GAIN).empty());
  EXPECT_TRUE(fake_.Sent(DM_IN_METER_START).empty());
  EXPECT_EQ(FindSystemMenuCommand(mixer()->chkPeakMeter), 0u);
  EXPECT_GT(mixer()->SizeLimits().ptMaxTrackSize.x, 347);
  EXPECT_TRUE(boxes_.boxes().empty());
  // Its faders still reach the driver.
  Fader(1)->SetPosition(60);
  EXPECT_EQ(fake_.Sent(DM_IN_SET_GAIN).size(), 1u);
}

TEST_F(InputMixerTest, AnInputThatCannotBeOpenedClearsTheBoxQuietly) {
  StartOnFake(1);
  // Unlike a failed read, which leaves a usable window, a failed open leaves no window at all.
  fake_.failOpen = true;
  EXPECT_EQ(Open(), nullptr);
  EXPECT_FALSE(MixControlWnd->chkAnalogInputs->Checked());
  EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(InputMixerTest, ClosingTheWindowClearsTheBoxAndClosesEveryHandle) {
  StartOnFake(2);
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(fake_.openHandles, 16);
  EXPECT_TRUE(mixer()->Visible());
  mixer()->Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
  // The window is gone and the box clear only after the waiting messages have been handled.
  Application->ProcessMessages();
  EXPECT_FALSE(MixControlWnd->chkAnalogInputs->Checked());
  EXPECT_EQ(mixer(), nullptr);
  EXPECT_EQ(fake_.openHandles, 0);
  EXPECT_EQ(fake_.Sent(DM_IN_METER_STOP).size(), 8u);
  // A late notice of a window already gone changes nothing.
  ASSERT_NE(Open(), nullptr);
  // The last parameter names the window that closed. 12345 is not the mixer now open, so the box
  // must stay checked.
  MixControlWnd->Perform(WM_WINDOW_CLOSED, 0, 12345);
  EXPECT_TRUE(MixControlWnd->chkAnalogInputs->Checked());
}

TEST_F(InputMixerTest, TheSystemMenuCarriesTheAreasThePanelTheTipsAndInfo) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  // FALSE asks for the window's own menu with its added entries; TRUE would reset the menu to the
  // system's default and drop them.
  const HMENU menu = GetSystemMenu(mixer()->Handle(), FALSE);
  const UINT meterEntry = SystemMenuCommand(mixer()->chkPeakMeter);
  EXPECT_EQ(GetMenuState(menu, meterEntry, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  mixer()->Perform(WM_SYSCOMMAND, meterEntry, 0);
  EXPECT_FALSE(mixer()->chkPeakMeter->Checked());
  EXPECT_EQ(GetMenuState(menu, meterEntry, MF_BYCOMMAND) & MF_CHECKED, 0u);
  // The entry filed under the window itself switches the tips. The mute button is not addressed
  // directly; it follows the window's setting.
  mixer()->Perform(WM_SYSCOMMAND, SystemMenuCommand(mixer()), 0);
  EXPECT_FALSE(mixer()->ShowHint());
  EXPECT_FALSE(MuteButton(1)->ShowHint());
}

// ---- the control window's box, for any kind of mixer window ----

struct TNotReadyMixer : TForm {
  explicit TNotReadyMixer(TComponent* owner) : TForm(owner) {}
  bool Ready() const { return false; }
};
struct TAbortingMixer : TNotReadyMixer {
  // Abort throws out of the constructor, so the caller never gets a pointer to this window. It is
  // the silent way to give up, in contrast to the real error thrown below.
  explicit TAbortingMixer(TComponent* owner) : TNotReadyMixer(owner) { Abort(); }
};
struct TFailingMixer : TNotReadyMixer {
  explicit TFailingMixer(TComponent* owner) : TNotReadyMixer(owner) { throw Exception("kaputt"); }
};

TEST_F(InputMixerTest, TheMixerBoxGoesBackWhenTheWindowCannotBeMadeAndPassesOnlyRealErrorsOn) {
  StartOnFake(1);
  TCheckBox* box = MixControlWnd->chkAnalogOutputs;
  // The window pointer is taken by reference, with its type left open, because MixerBoxClick makes
  // a window of whatever type the pointer has and stores it there.
  auto tick = [&](auto*& window) {
    box->OnClick = [&](TObject*) { MixerBoxClick(MixControlWnd, box, window); };
    bool passedOn = false;
    try {
      box->SetChecked(true);
    } catch (const Exception&) {
      passedOn = true;
    }
    // The handler refers to locals of this call, so it must be off the box before the call
    // returns.
    box->OnClick = nullptr;
    return passedOn;
  };
  TNotReadyMixer* notReady = nullptr;
  TAbortingMixer* aborting = nullptr;
  TFailingMixer* failing = nullptr;
  // A window that reports itself not ready is dropped without an error, and both the pointer and
  // the box go back.
  EXPECT_FALSE(tick(notReady));
  EXPECT_EQ(notReady, nullptr);
  EXPECT_FALSE(box->Checked());
  EXPECT_FALSE(tick(aborting));
  EXPECT_FALSE(box->Checked());
  // Only this case lets the exception through, and even then the box must be clear again.
  EXPECT_TRUE(tick(failing));
  EXPECT_FALSE(box->Checked());
}

// ---- through the simulated card ----

TEST_F(InputMixerTest, OnTheCardATonesPeaksLightTheMetersOfItsPairAlsoOnACopiedCard) {
  Start(2);
  ASSERT_NE(Open(), nullptr);
  Tarnctl({"source", "1", "3-4", "in", "tone", "1000", "-6"});
  Tarnctl({"source", "2", "3-4", "in", "tone", "1000", "-6"});
  for (int channel : {3, 4, 11, 12}) {
    EXPECT_TRUE(Until([&] { return Meter(channel)->Level() >= 16000; })) << channel;
    // A tone at -6 dB peaks at 32767 * 10^(-6/20), about 16422, so no reading may lie above that.
    // The lower bound of 16000 leaves room for a block that misses the very crest.
    EXPECT_LE(Meter(channel)->Level(), 16422) << channel;
  }
  Tarnctl({"source", "2", "3-4", "in", "silence"});
  EXPECT_TRUE(Until([&] { return Meter(11)->LitTop() < 0 || Meter(11)->Level() == 0; }));

  Fader(11)->SetPosition(100);  // linked: both words
  // Get counts pairs from 0 within the card, so card 2, pair 1 is channels 11 and 12.
  EXPECT_EQ(Get("in-gain", 2, 1), MakeStereo(GainWord(100), GainWord(100)));
  mixer()->ScrollBox->HorzScrollBar()->SetPosition(320);
  Application->ProcessMessages();
  SimulateClick(MuteButton(12), 5, 5);
  EXPECT_EQ(Get("in-mute", 2, 1), MakeStereo(0x0000, 0xFFFF));
}

// On the desktop's audio server the meters show what enters the card's ports, and only that.
TEST_F(InputMixerTest, OnALiveCardAToneAtItsInputPortsLightsTheMetersOfThatPair) {
  if (!testsupport::PrivateAudioServer::Available()) GTEST_SKIP() << "jackd is needed";
  testsupport::PrivateAudioServer server;
  ASSERT_TRUE(server.Start());
  Start(1);
  ASSERT_NE(Open(), nullptr);
  // The ports can be connected only once the card has joined the server.
  ASSERT_TRUE(Until([&] { return server.HasClient("Tarn 8 Midi Karte 1"); })) << "the card never joined";
  testsupport::ToneProbe probe(1000, -6);
  ASSERT_TRUE(probe.PlayInto("Tarn 8 Midi Karte 1:in_1", "Tarn 8 Midi Karte 1:in_2"));
  for (int channel : {1, 2}) {
    EXPECT_TRUE(Until([&] { return Meter(channel)->Level() >= 16000; })) << channel;
    EXPECT_LE(Meter(channel)->Level(), 16422) << channel;
  }
  // These are read after channels 1 and 2 have lit, so a level of 0 is not just a meter that had
  // no time to rise.
  for (int channel : {3, 8}) EXPECT_EQ(Meter(channel)->Level(), 0) << channel << ": its ports bring nothing";
}

TEST_F(InputMixerTest, ScrollingTheCardsIntoViewLeavesEveryGainOnTheCard) {
  Start(4);
  ExpectScrollingThroughTheCardsWritesNothing("in-gain", 4, GainWord);
}

TEST_F(InputMixerTest, RendersOneCardAndFourCardsScrolled) {
  winmm::UseTestClock();  // the meters fall only where the test says
  struct Case {
    int cards;
    const char* picture;
  } cases[] = {{1, "input_mixer_1card"}, {4, "input_mixer_4cards"}};
  for (const auto& c : cases) {
    StartOnFake(c.cards);
    // Every third pair is silent on the left and the others differ: device 1 gets 10500, device 14
    // gets 30000. All sixteen devices are filled, also when only one card is shown.
    for (UINT device = 0; device < 16; ++device) fake_.peaks[device] = {device % 3 ? 9000u + 1500 * device : 0u, 26000};
    // Device 1 is channels 3 and 4, so the picture shows channel 3 muted. Mutes and gains are set
    // before Open because the window reads them while it opens.
    fake_.values[{DM_IN_GET_MUTE, 1}] = MakeStereo(0xFFFF, 0);
    fake_.values[{DM_IN_GET_GAIN, 2}] = MakeStereo(GainWord(120), GainWord(120));
    ASSERT_NE(Open(), nullptr);
    Tick(mixer(), WM_METER_POLL);
    // Three steps down part the lit columns from their peak lamps, so the picture shows both.
    for (int i = 0; i < 3; ++i) Tick(mixer(), WM_METER_FALL);
    // 400 is one card and one pair, 320 + 80, so the view begins at channel 11.
    if (c.cards > 1) mixer()->ScrollBox->HorzScrollBar()->SetPosition(400);
    Application->ProcessMessages();
    testsupport::ExpectLooksAsReference(mixer(), c.picture);
    TearDown();
  }
}

}  // namespace
