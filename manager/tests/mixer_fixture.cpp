/*
 * Puts a control window over installed cards or over the fake driver, opens a mixer by ticking its
 * box there, and finds the mixer's controls by the numbers they carry. Start or StartOnFake has to
 * run first, because box() reads MixControlWnd, which MakeControlWindow sets. Controls are
 * searched for in the live window at each call, and a search without a match gives null. Tarnctl
 * reads and writes the cards without going through the window, so a test can hold the two against
 * each other.
 */
#include "manager/tests/mixer_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "manager/driverlink/SliderWalkers.h"
#include "manager/mixer/MixerValues.h"
#include "manager/shell/about.h"
#include "testsupport/wait.h"

void MixerMachineTest::TearDown() { mgrtest::FreeManagerWindows(); }

void MixerMachineTest::Start(int cards, const std::vector<std::string>& hardware) {
  Install(cards, hardware);
  MakeControlWindow();
}

void MixerMachineTest::StartOnFake(int cards) {
  // The fake devices are listed and installed before the control window is made, because making
  // that window builds the device map from what it finds.
  fake_.inputs = mgrtest::FakeWaveDriver::CardDevices(cards, true);
  fake_.outputs = mgrtest::FakeWaveDriver::CardDevices(cards, false);
  fake_.Install();
  MakeControlWindow();
}

void MixerMachineTest::MakeControlWindow() {
  Application->Initialize();
  Application->CreateForm(AboutBox);
  MixControlWnd = NewForm<TMixControlWnd>(Application);
}

void MixerMachineTest::CloseByUser() {
  window()->Close();
  Application->ProcessMessages();
}

DWORD MixerMachineTest::Get(const char* kind, int card, int pair) {
  // Base 16 lets strtoul take the printed form with its prefix, so "0x00020001" becomes
  // 0x00020001; text that is no number reads as 0.
  return static_cast<DWORD>(std::strtoul(Tarnctl({"get", kind, std::to_string(card), mgrtest::PairArg(pair)}).c_str(),
                                         nullptr, 16));
}

void MixerMachineTest::ExpectScrollingThroughTheCardsWritesNothing(const char* kind, int cards,
                                                                   WORD (*wordOf)(int position)) {
  // Left positions climb and right ones fall, so no two channels share a value on up to four
  // cards: card 1 pair 0 gets 48 and 112, card 4 pair 3 gets 75 and 85. A value written to the
  // wrong card, pair or side would therefore show.
  auto valueOf = [wordOf](int card, int pair) {
    return MakeStereo(wordOf(40 + 8 * card + pair), wordOf(120 - 8 * card - pair));
  };
  for (int card = 1; card <= cards; ++card) {
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      char value[9];
      std::snprintf(value, sizeof value, "%08X", static_cast<unsigned>(valueOf(card, pair)));
      Tarnctl({"set", kind, std::to_string(card), mgrtest::PairArg(pair), value});
    }
  }
  // The cards hold their values before the mixer opens, so the strips have to load them, and a
  // write sent back while loading or scrolling could spoil them.
  ASSERT_TRUE(box() != nullptr);
  box()->SetChecked(true);
  ASSERT_NE(window(), nullptr);
  for (int card = 1; card <= cards; ++card) {
    window()->ScrollBox->HorzScrollBar()->SetPosition(kCardStripWidth * (card - 1));
    Application->ProcessMessages();
  }
  window()->ScrollBox->HorzScrollBar()->SetPosition(0);
  Application->ProcessMessages();
  for (int card = 1; card <= cards; ++card) {
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      EXPECT_EQ(Get(kind, card, pair), valueOf(card, pair)) << kind << " of card " << card << " pair " << pair;
      // The right fader of a pair is looked at. For card 2 pair 1 that is channel 8 + 2 + 2 = 12,
      // which must stand at 120 - 16 - 1 = 103.
      EXPECT_EQ(Fader(8 * (card - 1) + 2 * pair + 2)->Position(), 120 - 8 * card - pair) << "card " << card;
    }
  }
}

TSlider* MixerMachineTest::Fader(int channel) const {
  TSlider* found = nullptr;
  ForEachSlider(window(), [&](TComponent*, TSlider* fader) {
    // Sliders count from 0 and channels from 1, so channel 12 is the slider numbered 11.
    if (fader->Number() == channel - 1) found = fader;
  });
  return found;
}

TSpeedButton* MixerMachineTest::MuteButton(int channel) const {
  // The card's panel carries the card in its Tag and the button carries the channel within the
  // card, both from 0. Channel 11 is button 2 on panel 1.
  const int card = (channel - 1) / 8;
  for (int i = 0; i < window()->ComponentCount(); ++i) {
    auto* button = dynamic_cast<TSpeedButton*>(window()->Components(i));
    if (button && button->Parent() && button->Parent()->Parent() == window()->pnSliders &&
        button->Parent()->Tag() == card && button->Tag() == (channel - 1) % 8) {
      return button;
    }
  }
  return nullptr;
}

TCheckBox* MixerMachineTest::LinkBox(int pairOfAllCards) const {
  // The link box is reached through the left fader of its pair: pair 5, counted from 0 over all
  // cards, starts at channel 11.
  TSlider* left = Fader(2 * pairOfAllCards + 1);
  return left ? left->LinkCheck() : nullptr;
}

bool MixerMachineTest::Until(const std::function<bool()>& pred, int ms) {
  return testsupport::WaitFor(pred, std::chrono::milliseconds(ms));
}

TfrmAnalogInp* InputMixerTest::Open() {
  box()->SetChecked(true);
  return mixer();
}

TfrmAnalogOut* OutputMixerTest::Open() {
  box()->SetChecked(true);
  return mixer();
}

TSpeedButton* OutputMixerTest::RouteButton(int outputPair, const std::function<bool(TSpeedButton*)>& which) const {
  TPanel* routes = mixer()->pnPlaybackSel;
  for (int i = 0; i < routes->ControlCount(); ++i) {
    auto* panel = dynamic_cast<TWinControl*>(routes->Controls(i));
    if (!panel || panel->Tag() != outputPair / 4) continue;
    for (int j = 0; j < panel->ControlCount(); ++j) {
      auto* button = dynamic_cast<TSpeedButton*>(panel->Controls(j));
      // An input button keeps its output pair in GroupIndex, counted from 1, because its Tag holds
      // the input pair; the other kinds keep the output pair in Tag. Output pair 6 is pair 2 on
      // panel 1, so its input buttons have GroupIndex 3.
      const int pair = button->NumGlyphs() == rbInput ? button->GroupIndex() - 1 : button->Tag();
      if (pair == outputPair % 4 && which(button)) return button;
    }
  }
  return nullptr;
}

TSpeedButton* OutputMixerTest::InputButton(int outputPair, int inputPair) const {
  return RouteButton(outputPair, [inputPair](TSpeedButton* b) { return b->NumGlyphs() == rbInput && b->Tag() == inputPair; });
}

TSpeedButton* OutputMixerTest::OnRec(int outputPair) const {
  return RouteButton(outputPair, [](TSpeedButton* b) { return b->NumGlyphs() == rbOnRec; });
}

TSpeedButton* OutputMixerTest::OnPunch(int outputPair) const {
  return RouteButton(outputPair, [](TSpeedButton* b) { return b->NumGlyphs() == rbOnPunch; });
}

void OutputMixerTest::Notify(UINT message, WPARAM wParam, int card, int pair) const {
  // The card goes into the high word and the pair into the low one: card 1, pair 2 gives
  // 0x00010002.
  mixer()->Perform(message, wParam, static_cast<LPARAM>(card) << 16 | pair);
}
