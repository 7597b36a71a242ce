/*
 * Sets up a machine with real or fake cards, creates the About box and the control window on it,
 * and opens the mixer by ticking a box there. The lookups then find the mixer's controls by
 * channel, so they need the mixer to be open.
 */
#include "manager/tests/input_mixer_fixture.h"

#include <cstdlib>

#include "manager/driverlink/SliderWalkers.h"
#include "manager/shell/about.h"
#include "testsupport/wait.h"

void InputMixerTest::TearDown() {
  if (MixControlWnd != nullptr) {
    // Has to come before Free, as the box goes with its window.
    MixControlWnd->chkAnalogInputs->SetChecked(false);
    MixControlWnd->Free();
    MixControlWnd = nullptr;
  }
  if (AboutBox != nullptr) {
    AboutBox->Free();
    AboutBox = nullptr;
  }
  Application->ResetState();
  Application->ProcessMessages();
}

void InputMixerTest::Start(int cards, const std::vector<std::string>& hardware) {
  Install(cards, hardware);
  MakeControlWindow();
}

void InputMixerTest::StartOnFake(int cards) {
  // The device lists must be complete before Install, and the control window comes last because it
  // builds the device map.
  fake_.inputs = mgrtest::FakeWaveDriver::CardDevices(cards, true);
  fake_.outputs = mgrtest::FakeWaveDriver::CardDevices(cards, false);
  fake_.Install();
  MakeControlWindow();
}

void InputMixerTest::MakeControlWindow() {
  Application->Initialize();
  Application->CreateForm(AboutBox);
  MixControlWnd = NewForm<TMixControlWnd>(Application);
}

TfrmAnalogInp* InputMixerTest::Open() {
  MixControlWnd->chkAnalogInputs->SetChecked(true);
  return frmAnalogInp;
}

void InputMixerTest::CloseByUser() {
  mixer()->Close();
  Application->ProcessMessages();
}

DWORD InputMixerTest::Get(const char* kind, int card, int pair) {
  // The output is read as hexadecimal; text that is no number gives 0.
  return static_cast<DWORD>(std::strtoul(Tarnctl({"get", kind, std::to_string(card), mgrtest::PairArg(pair)}).c_str(),
                                         nullptr, 16));
}

TSlider* InputMixerTest::Fader(int channel) const {
  TSlider* found = nullptr;
  ForEachSlider(mixer(), [&](TComponent*, TSlider* fader) {
    // Number() counts from 0 across all cards, channels from 1.
    if (fader->Number() == channel - 1) found = fader;
  });
  return found;
}

TSpeedButton* InputMixerTest::MuteButton(int channel) const {
  // Channel 11 gives card 1 and button tag 2.
  const int card = (channel - 1) / 8;
  for (int i = 0; i < mixer()->ComponentCount(); ++i) {
    auto* button = dynamic_cast<TSpeedButton*>(mixer()->Components(i));
    if (button && button->Parent() && button->Parent()->Tag() == card && button->Tag() == (channel - 1) % 8) {
      return button;
    }
  }
  return nullptr;
}

TCheckBox* InputMixerTest::LinkBox(int pairOfAllCards) const {
  // Pair 5 leads to channel 11, its left one.
  TSlider* left = Fader(2 * pairOfAllCards + 1);
  return left ? left->LinkCheck() : nullptr;
}

bool InputMixerTest::Until(const std::function<bool()>& pred, int ms) {
  return testsupport::WaitFor(pred, std::chrono::milliseconds(ms));
}
