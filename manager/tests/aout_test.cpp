// The output mixer: its set-up for one to four cards with the route panels copied, the level
// faders and their read-back, the driver's notifications that are shown and never sent back, the
// areas with the monitoring area and the punch-in row, closing and destroying; then input
// monitoring: every route edge case with what reaches the driver, the input handles, the
// input-state notification, the meter source, the colours and the hints. The fake driver counts
// what reaches the driver; the last tests run the whole chain to the simulated card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "forms/simulate.h"
#include "forms/sysmenu.h"
#include "manager/controls/Formutil.h"
#include "manager/mixer/MixerValues.h"
#include "manager/tests/mixer_fixture.h"
#include "platform/winmm/timer.h"
#include "platform/wow32/wow32.h"
#include "testsupport/forms/reference_image.h"

namespace {

using namespace std::chrono_literals;
using mgrtest::FakeMessage;
using mgrtest::FakeWaveDriver;

// A route word holds the monitored input pair of the same card in its high word, 0xFFFF for none,
// and the condition in its low word: 0x0001 is OnRec, 0x0100 is OnPunch, 0 is always. So
// 0x00010001 is IN 3-4 on record and 0xFFFF0001 is OnRec with no input chosen.
constexpr DWORD kNoRoute = 0xFFFF0000;

// Values a test puts into the fake between StartOnFake and Open are what the mixer finds while it
// is being set up; values set after Open are seen only once a Notify makes the mixer read them.
class AoutTest : public OutputMixerTest {
 protected:
  // The fake with every route at "no monitoring".
  void StartOnFake(int cards) {
    // A fresh fake drops the values, failures, peaks and counted messages of an earlier round,
    // which matters to the tests that call this in a loop. Anything set on the fake before this
    // call is lost.
    fake_ = FakeWaveDriver{};
    OutputMixerTest::StartOnFake(cards);
    // Sixteen devices are four cards of four pairs. The word has to be set for each, because a
    // route of 0 does not mean off: it monitors the card's first input pair at all times.
    for (UINT device = 0; device < 16; ++device) fake_.values[{DM_OUT_GET_ROUTE, device}] = kNoRoute;
  }
  // Counts since the fake was made or its messages were last cleared, so a test that wants the
  // effect of one action clears them just before it.
  size_t Count(UINT message) const { return fake_.Sent(message).size(); }
  // The notification record whose 16:16 address a message carried.
  static NotifyRecord RecordAt(DWORD address) {
    // The record starts zeroed and is copied out byte by byte. An address that does not resolve
    // therefore gives an all-zero record, and the caller's comparison fails instead of the test
    // crashing.
    NotifyRecord record{};
    if (void* at = WOWGetVDMPointer(address, sizeof record, 1)) std::memcpy(&record, at, sizeof record);
    return record;
  }
  // Performs the poll message directly, so the meters take the fake's present peaks at once and
  // the test does not wait for a timer.
  void Poll() const { mixer()->Perform(WM_METER_POLL, 0, 0); }
};

// ---- set-up ----

TEST_F(AoutTest, SetUpSpansAllCardsCopiesTheRoutePanelsAndRegistersEveryPair) {
  // Each card adds 320 to the widest client area and 19 is there once: 320 + 19 = 339 for one
  // card, 4 * 320 + 19 = 1299 for four.
  struct Case {
    int cards;
    LONG widestClient;  // every card's strips
  } cases[] = {{1, 339}, {4, 1299}};
  for (const auto& c : cases) {
    StartOnFake(c.cards);
    ASSERT_NE(Open(), nullptr) << c.cards;
    EXPECT_TRUE(mixer()->Visible());
    const MINMAXINFO limits = mixer()->SizeLimits();
    // The track limits count the whole window while the table holds client widths, so the frame,
    // the window's width less its client width, is added. The height check below does the same.
    const LONG widest = c.widestClient + mixer()->Width() - mixer()->ClientWidth();
    EXPECT_EQ(limits.ptMaxTrackSize.x, widest) << c.cards;
    EXPECT_EQ(limits.ptMinTrackSize.y, mixer()->Height() - mixer()->ClientHeight() + 570) << c.cards;
    EXPECT_EQ(mixer()->ClientHeight(), 570) << c.cards;
    for (int channel = 1; channel <= 8 * c.cards; ++channel) {
      ASSERT_NE(Meter(channel), nullptr) << channel;
      ASSERT_NE(Fader(channel), nullptr) << channel;
      EXPECT_EQ(Fader(channel)->Position(), 4) << "a level word 0 reads as 4";
    }
    // Level, mute and route of every pair, in this order, each with (card << 16) | pair.
    const auto adds = fake_.Sent(DM_OUT_NOTIFY_ADD);
    // Four pairs per card with three notices each make 12 registrations, 48 for four cards.
    ASSERT_EQ(adds.size(), 12u * c.cards) << c.cards;
    const UINT messages[] = {WM_OUT_LEVEL_CHANGED, WM_OUT_MUTE_CHANGED, WM_OUT_ROUTE_CHANGED};
    for (size_t i = 0; i < adds.size(); ++i) {
      // Registrations come in threes per pair. For i = 17 the pair is 17 / 3 = 5 and the message
      // is 17 % 3 = 2, the route; pair 5 is pair 1 of card 1, both counted from 0, so its
      // parameter is 0x00010001.
      const int pairOfAll = static_cast<int>(i / 3);
      const NotifyRecord record = RecordAt(adds[i].param1);
      EXPECT_EQ(adds[i].device, static_cast<UINT>(pairOfAll)) << i;
      EXPECT_EQ(record.MessageId, messages[i % 3]) << i;
      const DWORD postParam = record.PostParam;  // a packed field: compared by value
      EXPECT_EQ(postParam, static_cast<DWORD>(pairOfAll / 4) << 16 | (pairOfAll % 4)) << i;
      EXPECT_EQ(record.Window16, WOWHandle16(mixer()->Handle())) << i;
    }
    EXPECT_EQ(Count(DM_OUT_GET_ROUTE), 4u * c.cards);
    // Ends the round so that the next one opens a new mixer with another number of cards. The
    // framework calls TearDown once more after the test, so it has to stand a second run.
    TearDown();
  }
}

TEST_F(AoutTest, CopiesForCardTwoCarryItsInputPairsAndChannelNumbers) {
  StartOnFake(2);
  ASSERT_NE(Open(), nullptr);
  const char* captions[] = {"IN 9-10", "IN 11-12", "IN 13-14", "IN 15-16"};
  // Output pairs count on over the cards, so 4 to 7 are card two, while the input index starts
  // again at 0 on each card. Input 1 on card two is therefore channels 8 + 3 and 8 + 4, IN 11-12.
  for (int outputPair = 4; outputPair < 8; ++outputPair) {
    for (int input = 0; input < 4; ++input) {
      TSpeedButton* button = InputButton(outputPair, input);
      ASSERT_NE(button, nullptr) << outputPair << " " << input;
      EXPECT_EQ(button->Caption(), captions[input]) << outputPair;
      EXPECT_EQ(button->Hint(), std::string("Monitor ") + captions[input] + " (An/Aus)");
    }
    EXPECT_EQ(OnRec(outputPair)->Caption(), "OnRec");
    EXPECT_FALSE(OnPunch(outputPair)->Visible());
  }
  EXPECT_EQ(InputButton(0, 1)->Caption(), "IN 3-4");
  // The Fader helper counts channels from 1, the control's own Number from 0.
  EXPECT_EQ(Fader(16)->Number(), 15);
  EXPECT_EQ(MuteButton(9)->Hint(), "Stummschaltung Kanal 9 An/Aus");
  EXPECT_EQ(OnRec(5)->Hint(), "Monitor bei Record (An/Aus)");
  EXPECT_EQ(mixer()->chkPunchMode->Hint(), "Zeige/VerdeckePunchIn Mon. Bereich");
}

// ---- faders, mutes and the driver's notifications ----

TEST_F(AoutTest, FadersWriteLevelWordsAndReadThemBackAfterTheDriversNotice) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  Fader(1)->SetPosition(127);  // linked: both words
  ASSERT_EQ(Count(WODM_SETVOLUME), 1u);
  // A position becomes a level word by multiplying with 512: 127 * 512 = 0xFE00. Linked faders put
  // both halves into one message, hence a single send for the two of them.
  EXPECT_EQ(fake_.Sent(WODM_SETVOLUME)[0].param1, 0xFE00FE00u);
  EXPECT_EQ(Fader(2)->Position(), 127);

  // The low word is the left channel and the high word the right. Reading divides by 512, drops
  // the remainder and lifts anything under 4 to 4: 0x1000 gives 8, 0xFFFF gives 127, and 0x07FF
  // gives 3 and so 4.
  struct Case {
    DWORD word;
    int left;
    int right;
  } cases[] = {
      {0x00000000, 4, 4},       // below 0x0800 reads as 4
      {0xFFFFFFFF, 127, 127},   // the top word reads as 127
      {0x80000800, 4, 64},      // 0x0800 is 4 exactly; 0x8000 is 64
      {0x07FF1000, 8, 4},
  };
  for (const auto& c : cases) {
    fake_.values[{WODM_GETVOLUME, 2}] = c.word;  // outputs 5-6
    // Clears what the earlier rounds and the fader move at the start sent, so the counts below
    // belong to this one notice.
    fake_.messages.clear();
    Notify(WM_OUT_LEVEL_CHANGED, 0, 0, 0);  // lParam is not read: every fader is
    // One read for each of the card's eight faders, even though the word of only one pair has
    // changed.
    EXPECT_EQ(Count(WODM_GETVOLUME), 8u) << std::hex << c.word;
    EXPECT_EQ(Fader(5)->Position(), c.left) << std::hex << c.word;
    EXPECT_EQ(Fader(6)->Position(), c.right) << std::hex << c.word;
    EXPECT_EQ(Count(WODM_SETVOLUME), 0u) << "nothing is sent back";
  }
  // A failed read leaves the fader where it stands.
  fake_.failing.insert({WODM_GETVOLUME, FakeWaveDriver::kAnyDevice});
  // A value well away from the present one, so that a read wrongly taken as good would move the
  // fader to 127.
  fake_.values[{WODM_GETVOLUME, 2}] = 0xFFFFFFFF;
  Notify(WM_OUT_LEVEL_CHANGED, 0, 0, 0);
  // 8 is the left position from the last row of the table, 0x07FF1000.
  EXPECT_EQ(Fader(5)->Position(), 8);
}

// A screen reader hears the level the card applies at the knob, down to the fader's bottom.
TEST_F(AoutTest, AFaderTellsAssistiveTechnologyTheLevelTheCardApplies) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  // The scale is not even: the top 25 steps, 127 to 102, cover 10 dB, while the bottom three, 7 to
  // 4, cover 3 dB. The last row is position 64, the one a level word of 0x8000 reads as.
  const struct {
    int position;
    const char* text;
  } cases[] = {{127, "0 dB"},  {102, "-10 dB"}, {75, "-20 dB"}, {49, "-30 dB"},
               {35, "-40 dB"}, {23, "-45 dB"},  {7, "-60 dB"},  {4, "-63 dB"}, {0x40, "-24 dB"}};
  for (const auto& c : cases) {
    Fader(1)->SetPosition(c.position);
    TAccessibleValue value;
    ASSERT_TRUE(Fader(1)->AccessibleValue(value));
    EXPECT_EQ(value.text, c.text) << c.position;
  }
}

TEST_F(AoutTest, AMuteChangedElsewhereShowsAfterItsNoticeAndIsNotSentBack) {
  StartOnFake(2);
  ASSERT_NE(Open(), nullptr);
  // Card and pair count from 0, channel from 1: card 1, pair 2 is device 1 * 4 + 2 = 6 and its
  // left channel is 6 * 2 + 1 = 13. A channel shows as muted for any word but 0, as 0x0001 in the
  // first row checks.
  struct Case {
    int card, pair;
    DWORD word;
    int channel;
    bool left, right;
  } cases[] = {
      {1, 2, MakeStereo(0x0000, 0x0001), 13, false, true},
      {1, 2, MakeStereo(0xFFFF, 0x0000), 13, true, false},
      {0, 0, MakeStereo(0xFFFF, 0xFFFF), 1, true, true},
  };
  for (const auto& c : cases) {
    fake_.values[{DM_OUT_GET_MUTE, static_cast<UINT>(c.card * 4 + c.pair)}] = c.word;
    fake_.messages.clear();
    Notify(WM_OUT_MUTE_CHANGED, 0, c.card, c.pair);
    // Unlike the level notice, this one names its card and pair, and only that device is read.
    ASSERT_EQ(Count(DM_OUT_GET_MUTE), 1u);
    EXPECT_EQ(fake_.Sent(DM_OUT_GET_MUTE)[0].device, static_cast<UINT>(c.card * 4 + c.pair));
    EXPECT_EQ(MuteButton(c.channel)->Down(), c.left) << c.channel;
    EXPECT_EQ(MuteButton(c.channel + 1)->Down(), c.right) << c.channel;
    EXPECT_EQ(Count(DM_OUT_SET_MUTE), 0u);
  }
  // A notice for a card that is not there reads nothing.
  fake_.messages.clear();
  // Cards count from 0, so with two cards 2 and 3 are both out of range. The mixer has to check
  // the card before it uses the numbers to find a device or a button.
  Notify(WM_OUT_MUTE_CHANGED, 0, 3, 0);
  Notify(WM_OUT_ROUTE_CHANGED, 0, 2, 1);
  EXPECT_TRUE(fake_.messages.empty());
  // The user's click sends the pair.
  SimulateClick(MuteButton(2), 5, 5);
  ASSERT_EQ(Count(DM_OUT_SET_MUTE), 1u);
  // The last row left both channels of outputs 1-2 muted. The click releases the right one, and
  // the word carries the left channel's state along with it.
  EXPECT_EQ(fake_.Sent(DM_OUT_SET_MUTE)[0].param1, MakeStereo(0xFFFF, 0x0000));
}

// ---- areas ----

TEST_F(AoutTest, TheMonitoringAreaAndThePunchInRowMoveTheStripsAndTheHeight) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  // fixedHeight is static and shared by the class, so the test compares its change from this
  // starting value with the change of the client height.
  const int fixed = TfrmAnalogOut::fixedHeight;
  // The steps build on each other and must run in this order. The heights add up from 50 for the
  // check panel, 49 for the rest of the ground, 20 + 86 for the monitoring area, 185 for the
  // meters and 180 for the faders, which is 570; the punch-in row adds 17.
  struct Step {
    const char* what;
    std::function<void()> act;
    int client;
    int metersTop;
    bool groundShown;
  } steps[] = {
      {"punch-in row", [&] { mixer()->chkPunchMode->SetChecked(true); }, 587, 104, true},
      {"no monitoring area", [&] { mixer()->chkPlaybackSel->SetChecked(false); }, 587 - 103 - 20, 1, true},
      {"no meters", [&] { mixer()->chkPeakMeter->SetChecked(false); }, 587 - 123 - 185, 1, true},
      {"no faders: the check panel only", [&] { mixer()->chkSlider->SetChecked(false); }, 50, 1, false},
      {"the monitoring area back", [&] { mixer()->chkPlaybackSel->SetChecked(true); }, 50 + 49 + 123, 104, true},
      {"no punch-in row", [&] { mixer()->chkPunchMode->SetChecked(false); }, 50 + 49 + 106, 87, true},
      {"the rest back", [&] {
         mixer()->chkPeakMeter->SetChecked(true);
         mixer()->chkSlider->SetChecked(true);
       }, 570, 87, true},
  };
  for (const auto& s : steps) {
    s.act();
    EXPECT_EQ(mixer()->ClientHeight(), s.client) << s.what;
    EXPECT_EQ(TfrmAnalogOut::fixedHeight - fixed, s.client - 570) << s.what;
    // The meters start right below the route panels, which begin at 1: 1 + 86 = 87, 1 + 103 = 104
    // with the punch-in row, and 1 when the monitoring area is hidden.
    EXPECT_EQ(mixer()->pnMeters->Top(), s.metersTop) << s.what;
    // The ground goes only when the last of the three areas is hidden, and comes back with the
    // first one shown again. The check panel stays, or there would be no boxes left to bring an
    // area back.
    EXPECT_EQ(mixer()->pnGround->Visible(), s.groundShown) << s.what;
    EXPECT_TRUE(mixer()->pnChecks->Visible()) << s.what;
  }
  EXPECT_EQ(mixer()->pnPlaybackSel->Height(), 86);
  EXPECT_EQ(mixer()->pnSliders->Top(), 272);
}

TEST_F(AoutTest, PunchModeIsDisabledWithoutTheMonitoringAreaButItsMenuEntryStillTogglesIt) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  // With FALSE the call returns the window's own copy of the system menu, the one its entries were
  // added to; TRUE would reset it to the standard menu.
  const HMENU menu = GetSystemMenu(mixer()->Handle(), FALSE);
  // The area boxes' entries, left column first.
  std::vector<UINT> entries;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) entries.push_back(GetMenuItemID(menu, i));
  const UINT boxes[] = {SystemMenuCommand(mixer()->chkPlaybackSel), SystemMenuCommand(mixer()->chkPunchMode),
                        SystemMenuCommand(mixer()->chkPeakMeter), SystemMenuCommand(mixer()->chkSlider)};
  auto at = std::find(entries.begin(), entries.end(), boxes[0]);
  ASSERT_NE(at, entries.end());
  // Stepping through the entries from the first box on proves that the four stand next to each
  // other in this order, not merely that each is somewhere in the menu.
  for (UINT box : boxes) {
    ASSERT_NE(at, entries.end());
    EXPECT_EQ(*at++, box);
  }
  mixer()->Perform(WM_SYSCOMMAND, SystemMenuCommand(mixer()->chkPlaybackSel), 0);
  EXPECT_FALSE(mixer()->chkPlaybackSel->Checked());
  EXPECT_FALSE(mixer()->chkPunchMode->Enabled());
  const UINT punchEntry = SystemMenuCommand(mixer()->chkPunchMode);
  // The box is disabled at this point, but its menu entry does not go by that: it still changes
  // the box, the row's height and its own check mark.
  mixer()->Perform(WM_SYSCOMMAND, punchEntry, 0);
  EXPECT_TRUE(mixer()->chkPunchMode->Checked());
  EXPECT_EQ(GetMenuState(menu, punchEntry, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(mixer()->pnPlaybackSel->Height(), 103);
  // 106 is the header's 20 and the panel's 86. The panel itself has grown to 103, but the 17 of
  // the new row count only once the area is shown, as the 570 + 17 below checks.
  EXPECT_EQ(mixer()->ClientHeight(), 570 - 106) << "a hidden area's row does not grow the window";
  EXPECT_TRUE(OnPunch(0)->Visible());
  mixer()->chkPlaybackSel->SetChecked(true);
  EXPECT_TRUE(mixer()->chkPunchMode->Enabled());
  EXPECT_EQ(mixer()->ClientHeight(), 570 + 17);
  EXPECT_EQ(mixer()->pnNumbers->Top(), 452 + 17);
}

// ---- routes ----

// What a route panel shows and what reached the driver.
struct RouteExpect {
  DWORD sent;          // route sent by the action; 0 = none
  int openHandles;     // monitor handles open afterwards
  size_t notifyAdds;   // input-state registrations made by the action
  bool metersInput;    // pair 1-2 meters the monitored input
  TColor colour;       // of the down input button (or OnRec when none)
  const char* hint;    // of the input button IN 1-2
};

// The cases form one sequence: each starts from the buttons the one before left down, so moving or
// removing a row changes what the later ones expect.
TEST_F(AoutTest, EveryRouteEdgeCaseSendsOpensRegistersMetersColoursAndHints) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  // Handle counts are compared as the difference from this number. A monitored pair adds two
  // handles, and they go again when its input button is released, even with OnRec still down.
  const int base = fake_.openHandles;  // the output handles
  fake_.peaks[0] = {5000, 5000};       // output 1-2 (and input 1-2)
  fake_.peaks[1] = {20000, 20000};     // input 3-4
  auto click = [&](TSpeedButton* button) { SimulateClick(button, 5, 5); };
  struct Case {
    const char* what;
    std::function<void()> act;
    RouteExpect expect;
    std::function<TSpeedButton*()> coloured;
  } cases[] = {
      {"IN 3-4 always", [&] { click(InputButton(0, 1)); },
       {0x00010000, 2, 0, true, clBlue, "Monitor IN 1-2 (An/Aus)"}, [&] { return InputButton(0, 1); }},
      {"IN 3-4 again: no monitoring", [&] { click(InputButton(0, 1)); },
       {kNoRoute, 0, 0, false, clBtnText, "Monitor IN 1-2 (An/Aus)"}, [&] { return InputButton(0, 1); }},
      {"IN 1-2, then OnRec", [&] {
         // The first click sends a route of its own. Clearing the messages in between leaves only
         // what OnRec causes: the route with the flag and one input-state registration.
         click(InputButton(0, 0));
         fake_.messages.clear();
         click(OnRec(0));
       },
       {0x00000001, 2, 1, false, clRed, "Monitor IN 1-2 bei Record (An/Aus)"}, [&] { return InputButton(0, 0); }},
      {"IN 1-2 released with OnRec down", [&] { click(InputButton(0, 0)); },
       {0xFFFF0001, 0, 0, false, clRed, "Monitor IN 1-2 bei Record (An/Aus)"}, [&] { return OnRec(0); }},
      {"OnRec released, nothing down", [&] { click(OnRec(0)); },
       {kNoRoute, 0, 0, false, clBtnText, "Monitor IN 1-2 (An/Aus)"}, [&] { return OnRec(0); }},
      {"OnRec with no input button", [&] { click(OnRec(0)); },
       {0xFFFF0001, 0, 0, false, clRed, "Monitor IN 1-2 bei Record (An/Aus)"}, [&] { return OnRec(0); }},
      {"IN 3-4 with OnRec waiting", [&] { click(InputButton(0, 1)); },
       {0x00010001, 2, 1, false, clRed, "Monitor IN 1-2 bei Record (An/Aus)"}, [&] { return InputButton(0, 1); }},
      {"OnPunch takes over from OnRec", [&] {
         // The row is shown first because the OnPunch button is hidden without it. The word then
         // changes from 0x00010001 to 0x00010100: the two conditions exclude each other, so
         // pressing one releases the other.
         mixer()->chkPunchMode->SetChecked(true);
         click(OnPunch(0));
       },
       {0x00010100, 2, 1, false, clPurple, "Monitor IN 1-2 bei Punch In (An/Aus)"}, [&] { return InputButton(0, 1); }},
  };
  for (const auto& c : cases) {
    fake_.messages.clear();
    c.act();
    const auto sets = fake_.Sent(DM_OUT_SET_ROUTE);
    ASSERT_FALSE(sets.empty()) << c.what;
    // The last word sent is the one that counts, since it is what the driver is left with.
    EXPECT_EQ(sets.back().param1, c.expect.sent) << c.what;
    EXPECT_EQ(sets.back().device, 0u) << c.what;
    EXPECT_EQ(fake_.openHandles - base, c.expect.openHandles) << c.what;
    EXPECT_EQ(Count(DM_IN_NOTIFY_ADD), c.expect.notifyAdds) << c.what;
    for (const FakeMessage& add : fake_.Sent(DM_IN_NOTIFY_ADD)) {
      EXPECT_EQ(RecordAt(add.param1).EventMask, NOTIFY_INPUT_STATE) << c.what;
      EXPECT_EQ(RecordAt(add.param1).MessageId, WM_INPUT_STATE) << c.what;
    }
    Poll();
    // While a condition waits, the input is already open but the meters still show the output,
    // 5000. The second case expects 5000 right after 20000, so a change of source must not leave
    // the old peak standing.
    EXPECT_EQ(Meter(1)->Level(), c.expect.metersInput ? 20000 : 5000) << c.what;
    EXPECT_EQ(c.coloured()->Font()->Color(), c.expect.colour) << c.what;
    EXPECT_EQ(InputButton(0, 0)->Hint(), c.expect.hint) << c.what;
  }
}

TEST_F(AoutTest, TheInputStateEngagesTheConditionAndSwitchesTheMetersToTheInput) {
  StartOnFake(1);
  ASSERT_NE(Open(), nullptr);
  fake_.peaks[0] = {5000, 5000};
  fake_.peaks[2] = {20000, 20000};  // input 5-6
  mixer()->chkPunchMode->SetChecked(true);
  SimulateClick(InputButton(1, 2), 5, 5);  // outputs 3-4 hear IN 5-6
  SimulateClick(OnRec(1), 5, 5);
  fake_.peaks[1] = {5000, 5000};  // output 3-4
  // Taken after the user's clicks, so that any route or handle the state notices below cause shows
  // up as a difference.
  const size_t routesSent = Count(DM_OUT_SET_ROUTE);
  const int handles = fake_.openHandles;
  // Each row starts from the state the one before left. The third sends only the ignore bit and
  // stays engaged because the second was; the fourth drops the recording bit without the ignore
  // bit and so ends it.
  struct Case {
    WPARAM state;
    bool input;
    TColor colour;
  } cases[] = {
      {kInputRecording, true, clEngaged},
      {kInputRecording | kInputStateIgnored, true, clEngaged},  // bit 8: nothing
      {kInputStateIgnored, true, clEngaged},
      {kInputPunchIn, false, clRed},  // recording ended; punch-in does not concern OnRec
      {kInputRecording | kInputPunchIn, true, clEngaged},
      {0, false, clRed},
  };
  for (const auto& c : cases) {
    // The last two numbers are the card and the output pair that listens, here outputs 3-4, not
    // the input pair whose state it is, 5-6.
    Notify(WM_INPUT_STATE, c.state, 0, 1);
    Poll();
    EXPECT_EQ(Meter(3)->Level(), c.input ? 20000 : 5000) << std::hex << c.state;
    EXPECT_EQ(InputButton(1, 2)->Font()->Color(), c.colour) << std::hex << c.state;
    EXPECT_EQ(OnRec(1)->Font()->Color(), c.colour) << std::hex << c.state;
  }
  EXPECT_EQ(Count(DM_OUT_SET_ROUTE), routesSent) << "the driver keeps the user's route";
  EXPECT_EQ(fake_.openHandles, handles);

  // Punch-in chosen: only bit 6 engages it.
  SimulateClick(OnPunch(1), 5, 5);
  // The same state that engaged OnRec above must leave the punch-in condition waiting.
  Notify(WM_INPUT_STATE, kInputRecording, 0, 1);
  EXPECT_EQ(OnPunch(1)->Font()->Color(), clPurple);
  Notify(WM_INPUT_STATE, kInputPunchIn, 0, 1);
  EXPECT_EQ(OnPunch(1)->Font()->Color(), clEngaged);
  Poll();
  // Channel 4 is the other half of the pair, so both of its meters have changed over to the input.
  EXPECT_EQ(Meter(4)->Level(), 20000);
  // The user's click while engaged: waiting again, the route sent.
  SimulateClick(InputButton(1, 3), 5, 5);
  // The word is the new input, IN 7-8, with the punch-in flag. The engaged state is not carried
  // over to the newly chosen input; both buttons go back to the waiting colour until its next
  // notice.
  EXPECT_EQ(fake_.Sent(DM_OUT_SET_ROUTE).back().param1, 0x00030100u);
  EXPECT_EQ(OnPunch(1)->Font()->Color(), clPurple);
  EXPECT_EQ(InputButton(1, 3)->Font()->Color(), clPurple);
}

TEST_F(AoutTest, RoutesReadFromTheDriverShowWithoutBeingSentBack) {
  StartOnFake(1);
  // These words have to be in place before Open, which reads the routes while it sets the window
  // up.
  fake_.values[{DM_OUT_GET_ROUTE, 0}] = 0x00020101;  // both flags: shows as punch-in
  fake_.values[{DM_OUT_GET_ROUTE, 1}] = 0x00010001;
  fake_.values[{DM_OUT_GET_ROUTE, 3}] = 0x00030000;
  ASSERT_NE(Open(), nullptr);
  // Pressing the buttons from code must not count as the user's click, or showing a route would
  // send it straight back to the driver.
  EXPECT_EQ(Count(DM_OUT_SET_ROUTE), 0u);
  EXPECT_TRUE(OnPunch(0)->Down());
  EXPECT_FALSE(OnRec(0)->Down());
  EXPECT_TRUE(InputButton(0, 2)->Down());
  EXPECT_EQ(InputButton(0, 2)->Font()->Color(), clPurple);
  // The mixer's own record is put right too: of the two flags read, only punch-in is kept, though
  // the driver still holds both.
  EXPECT_EQ(mixer()->routeState[0].OnPunch, 1);
  EXPECT_EQ(mixer()->routeState[0].OnRec, 0);
  EXPECT_TRUE(OnRec(1)->Down());
  EXPECT_EQ(InputButton(1, 1)->Hint(), "Monitor IN 3-4 bei Record (An/Aus)");
  EXPECT_TRUE(InputButton(3, 3)->Down());
  EXPECT_EQ(InputButton(3, 3)->Font()->Color(), clBlue);
  // Eight output handles for the card's four pairs, and two for each of the three pairs that
  // monitor an input.
  EXPECT_EQ(fake_.openHandles, 8 + 6);
  // Pair 1-2 registers on OnRec and again on OnPunch; pair 3-4 on OnRec.
  EXPECT_EQ(Count(DM_IN_NOTIFY_ADD), 3u);
  EXPECT_EQ(Count(DM_IN_NOTIFY_REMOVE), 3u) << "before every change on an open input";

  // Changed elsewhere: OnRec cleared and another input; ShowRoute only presses.
  fake_.values[{DM_OUT_GET_ROUTE, 1}] = 0x00000000;
  fake_.messages.clear();
  Notify(WM_OUT_ROUTE_CHANGED, 0, 0, 1);
  EXPECT_TRUE(InputButton(1, 0)->Down());
  EXPECT_FALSE(InputButton(1, 1)->Down());
  EXPECT_TRUE(OnRec(1)->Down());
  EXPECT_EQ(Count(DM_OUT_SET_ROUTE), 0u);
  // A failed read leaves the panel.
  fake_.failing.insert({DM_OUT_GET_ROUTE, 3});
  // The driver now says no monitoring, but the read fails for this device. If the mixer used the
  // word all the same, the button checked below would come up.
  fake_.values[{DM_OUT_GET_ROUTE, 3}] = kNoRoute;
  Notify(WM_OUT_ROUTE_CHANGED, 0, 0, 3);
  EXPECT_TRUE(InputButton(3, 3)->Down());
  // No monitoring elsewhere: every input button up, the handles closed.
  fake_.failing.clear();
  Notify(WM_OUT_ROUTE_CHANGED, 0, 0, 3);
  for (int input = 0; input < 4; ++input) EXPECT_FALSE(InputButton(3, input)->Down()) << input;
  // Pair 7-8 has closed its two input handles; the two pairs that still monitor keep theirs.
  EXPECT_EQ(fake_.openHandles, 8 + 4);
}

TEST_F(AoutTest, AnInputThatCannotBeOpenedEndsOnlyThatPairsRouteRead) {
  StartOnFake(1);
  fake_.values[{DM_OUT_GET_ROUTE, 0}] = 0x00010000;
  fake_.values[{DM_OUT_GET_ROUTE, 2}] = 0x00030000;
  ASSERT_NE(Open(), nullptr);  // the outputs open before the monitored inputs fail
  // Set only now, so the outputs and the two routes above open normally and the failure meets just
  // the pair that the next notice reads.
  fake_.failOpen = true;
  fake_.values[{DM_OUT_GET_ROUTE, 1}] = 0x00020000;
  fake_.messages.clear();
  Notify(WM_OUT_ROUTE_CHANGED, 0, 0, 1);
  EXPECT_TRUE(InputButton(1, 2)->Down());
  // Events are off while a route is shown. They have to come on again on the failing path as well,
  // or the fader move below would not be sent.
  EXPECT_TRUE(mixer()->eventsOn) << "faders and mutes still reach the driver";
  Fader(1)->SetPosition(100);
  EXPECT_EQ(Count(WODM_SETVOLUME), 1u);
  // Device 2 is the input that could not be opened. Its peak is set high so that a meter reading
  // it after all would show.
  fake_.peaks[2] = {20000, 20000};
  Poll();
  EXPECT_EQ(Meter(3)->Level(), 0) << "the pair's meters stay still";
}

TEST_F(AoutTest, AnInputThatCannotBeOpenedWhileShowingEndsOnlyThatPair) {
  StartOnFake(1);
  fake_.values[{DM_OUT_GET_ROUTE, 0}] = 0x00010001;
  fake_.values[{DM_OUT_GET_ROUTE, 2}] = 0x00030000;
  fake_.failInputOpen = true;
  ASSERT_NE(Open(), nullptr);
  EXPECT_TRUE(mixer()->Ready());
  EXPECT_TRUE(mixer()->eventsOn);
  // The input button is pressed before the input is opened and the condition after it, which is
  // why this button is down and OnRec is not.
  EXPECT_TRUE(InputButton(0, 1)->Down());
  EXPECT_FALSE(OnRec(0)->Down()) << "the pair's showing ended at its input";
  EXPECT_TRUE(InputButton(2, 3)->Down()) << "the next pairs are shown";
  EXPECT_EQ(Count(DM_IN_NOTIFY_ADD), 0u);
  EXPECT_EQ(Count(WODM_GETVOLUME), 8u) << "showing went on to the faders";
}

TEST_F(AoutTest, AFailedRouteOrMuteReadMakesTheWindowNotReadyAndTheBoxClearsItself) {
  struct Case {
    UINT failing;
    // Set-up reads the routes first, then the mutes, then the levels. A failing route read stops
    // it at the first of the four; a failing mute read comes after all four routes. The levels are
    // not reached in either case.
    size_t routeReads;
  } cases[] = {{DM_OUT_GET_ROUTE, 1}, {DM_OUT_GET_MUTE, 4}};
  for (const auto& c : cases) {
    StartOnFake(1);
    fake_.failing.insert({c.failing, FakeWaveDriver::kAnyDevice});
    EXPECT_EQ(Open(), nullptr) << std::hex << c.failing;
    EXPECT_FALSE(MixControlWnd->chkAnalogOutputs->Checked());
    EXPECT_EQ(Count(DM_OUT_GET_ROUTE), c.routeReads);
    EXPECT_EQ(Count(WODM_GETVOLUME), 0u);
    EXPECT_EQ(fake_.openHandles, 0) << "destroyed";
    // All twelve output notices were registered before the failing read, so the window that never
    // became ready still has to take every one of them back.
    EXPECT_EQ(Count(DM_OUT_NOTIFY_REMOVE), 12u);
    EXPECT_TRUE(boxes_.boxes().empty());
    TearDown();
  }
}

TEST_F(AoutTest, ClosingRemovesTheInputStatesStopsMeteringAndDestroyingTheRest) {
  StartOnFake(2);
  fake_.values[{DM_OUT_GET_ROUTE, 5}] = 0x00020001;
  ASSERT_NE(Open(), nullptr);
  // Two cards have 16 output handles; the one monitored pair adds two.
  EXPECT_EQ(fake_.openHandles, 16 + 2);
  EXPECT_TRUE(mixer()->meterFeed.Metering());
  fake_.messages.clear();
  mixer()->Perform(WM_SYSCOMMAND, SC_CLOSE, 0);
  // Runs the waiting messages before the checks, which expect the window to be destroyed, not just
  // hidden.
  Application->ProcessMessages();
  EXPECT_EQ(mixer(), nullptr);
  EXPECT_FALSE(MixControlWnd->chkAnalogOutputs->Checked());
  EXPECT_EQ(fake_.openHandles, 0);
  // Every pair's input state unregistered (only pair 5's handle reaches the driver; the control
  // window's close of the hidden window closes it once more), metering stopped, then the output
  // notifications in the order level, mute, route.
  const auto removes = fake_.Sent(DM_IN_NOTIFY_REMOVE);
  ASSERT_FALSE(removes.empty());
  // Output pair 5 is on the second card and monitors that card's input pair 2, so its input device
  // is 4 + 2 = 6.
  for (const FakeMessage& remove : removes) EXPECT_EQ(remove.device, 6u);
  EXPECT_EQ(Count(DM_OUT_METER_STOP), 8u);
  EXPECT_EQ(Count(DM_IN_METER_STOP), 0u) << "pair 5 meters its output until its input records";
  const auto outRemoves = fake_.Sent(DM_OUT_NOTIFY_REMOVE);
  ASSERT_EQ(outRemoves.size(), 24u);
  // 24 removals are three for each of eight pairs, made pair by pair: i = 7 belongs to device 2.
  for (size_t i = 0; i < outRemoves.size(); ++i) EXPECT_EQ(outRemoves[i].device, i / 3) << i;
}

// ---- through the simulated card ----

TEST_F(AoutTest, OnTheCardChangesElsewhereShowAndTheMonitoredInputLightsTheMetersWhileRecorded) {
  Start(2);
  ASSERT_NE(Open(), nullptr);
  // Silences the output itself, so that any level on the meters of outputs 1-2 later on can only
  // come from the monitored input.
  Tarnctl({"source", "1", "1-2", "out", "silence"});
  // A level set elsewhere moves both faders and is not written back (0x8001 is no fader step).
  Tarnctl({"set", "out-level", "1", "1-2", "80018001"});
  // 0x8001 / 512 is 64 with a remainder, while position 64 would be written as 0x8000. A
  // write-back would therefore show in the next check as 0x80008000.
  EXPECT_TRUE(Until([&] { return Fader(1)->Position() == 64 && Fader(2)->Position() == 64; }));
  EXPECT_EQ(Get("out-level", 1, 0), 0x80018001u);
  Tarnctl({"set", "out-mute", "2", "3-4", "FFFF0000"});
  // Channels 3-4 of card 2 are 11 and 12 here. The high word is the right channel, so only 12 is
  // down.
  EXPECT_TRUE(Until([&] { return !MuteButton(11)->Down() && MuteButton(12)->Down(); }));
  EXPECT_EQ(Get("out-mute", 2, 1), 0xFFFF0000u);
  Tarnctl({"set", "route", "2", "5-6", "00030000"});
  EXPECT_TRUE(Until([&] { return InputButton(6, 3)->Down(); }));
  EXPECT_EQ(InputButton(6, 3)->Font()->Color(), clBlue);

  // The user's route: IN 3-4 on outputs 1-2, on record.
  SimulateClick(InputButton(0, 1), 5, 5);
  EXPECT_EQ(Get("route", 1, 0), 0x00010000u);
  SimulateClick(OnRec(0), 5, 5);
  EXPECT_EQ(Get("route", 1, 0), 0x00010001u);
  Tarnctl({"source", "1", "3-4", "in", "tone", "1000", "-6"});
  // A level that must not appear cannot be waited for, so the test gives the tone a fixed time to
  // arrive and then runs the messages that have come in.
  std::this_thread::sleep_for(300ms);
  Application->ProcessMessages();
  EXPECT_LT(Meter(1)->Level(), 1000) << "not heard before the input records";
  Tarnctl({"record", "1", "3-4", "on"});
  EXPECT_TRUE(Until([&] { return InputButton(0, 1)->Font()->Color() == clEngaged; }));
  EXPECT_EQ(OnRec(0)->Font()->Color(), clEngaged);
  // A tone at -6 dB peaks at about 0.501 * 32767 = 16422, so 16000 is just under what the input
  // delivers.
  EXPECT_TRUE(Until([&] { return Meter(1)->Level() >= 16000 && Meter(2)->Level() >= 16000; }));
  Tarnctl({"record", "1", "3-4", "off"});
  EXPECT_TRUE(Until([&] { return InputButton(0, 1)->Font()->Color() == clRed; }));
  EXPECT_TRUE(Until([&] { return Meter(1)->Level() < 1000; }));
  EXPECT_EQ(Get("route", 1, 0), 0x00010001u) << "the card keeps the user's route";

  // A route on record set elsewhere follows the input's recording as well.
  mixer()->chkPunchMode->SetChecked(true);
  // Three routes on the second card: outputs 1-2 always, 3-4 on record and 5-6 at punch-in. Only
  // the middle one may be engaged by a recording, and it listens to input pair 2, the 5-6 that is
  // recorded below.
  Tarnctl({"set", "route", "2", "1-2", "00010000"});
  Tarnctl({"set", "route", "2", "3-4", "00020001"});
  Tarnctl({"set", "route", "2", "5-6", "00000100"});
  EXPECT_TRUE(Until([&] { return OnRec(5)->Down() && InputButton(5, 2)->Down() && OnPunch(6)->Down(); }));
  Tarnctl({"record", "2", "5-6", "on"});
  EXPECT_TRUE(Until([&] { return OnRec(5)->Font()->Color() == clEngaged; }));
}

TEST_F(AoutTest, ScrollingTheCardsIntoViewLeavesEveryLevelOnTheCard) {
  Start(4);
  ExpectScrollingThroughTheCardsWritesNothing("out-level", 4, LevelWord);
}

TEST_F(AoutTest, RendersOneCardAndFourCardsWithMonitoringAndPunchIn) {
  winmm::UseTestClock();  // the meters fall only where the test says
  struct Case {
    int cards;
    const char* picture;
  } cases[] = {{1, "output_mixer_1card"}, {4, "output_mixer_4cards"}};
  for (const auto& c : cases) {
    StartOnFake(c.cards);
    // Every third device has a silent left side, and the others rise by 1500 per device, to 8000 +
    // 1500 * 14 = 29000 at most, which still fits a 16-bit peak. The strips thus differ from one
    // another in the picture.
    for (UINT device = 0; device < 16; ++device) fake_.peaks[device] = {device % 3 ? 8000u + 1500 * device : 0u, 24000};
    // The first three pairs bring three colours into the picture: always, on record, which the
    // state notice below engages, and punch-in still waiting. The muted channel and the raised
    // faders, at 0xE000 / 512 = 112, add the other states.
    fake_.values[{DM_OUT_GET_ROUTE, 0}] = 0x00010000;
    fake_.values[{DM_OUT_GET_ROUTE, 1}] = 0x00020001;
    fake_.values[{DM_OUT_GET_ROUTE, 2}] = 0x00000100;
    fake_.values[{DM_OUT_GET_MUTE, 3}] = MakeStereo(0, 0xFFFF);
    fake_.values[{WODM_GETVOLUME, 0}] = 0xE000E000;
    ASSERT_NE(Open(), nullptr);
    mixer()->chkPunchMode->SetChecked(true);
    Notify(WM_INPUT_STATE, kInputRecording, 0, 1);
    Poll();
    // A fixed number of falls after a single poll puts the meters in the same place on every run,
    // which comparing pictures needs.
    for (int i = 0; i < 3; ++i) mixer()->Perform(WM_METER_FALL, 0, 0);
    // 400 is more than one card's 320, so this picture also covers strips scrolled away from the
    // start. With a single card there is no second one to bring into view.
    if (c.cards > 1) mixer()->ScrollBox->HorzScrollBar()->SetPosition(400);
    // Lets the messages still waiting from the changes above be handled before the window is
    // compared.
    Application->ProcessMessages();
    testsupport::ExpectLooksAsReference(mixer(), c.picture);
    TearDown();
  }
}

}  // namespace
