// The input mixer on an installed machine: the control window made as the start-up makes it
// (it builds the device map), the mixer opened through its box, and the card watched with tarnctl.
#pragma once
#include <string>
#include <vector>

#include "forms/forms.h"
#include "manager/mixer/Ainp.h"
#include "manager/shell/Mixctrl.h"
#include "manager/tests/card_machine.h"
#include "manager/tests/fake_wave_driver.h"
#include "testsupport/msgbox_recorder.h"

class InputMixerTest : public mgrtest::CardMachine {
 protected:
  void TearDown() override;

  // Installs the cards (hardware lines as CardMachine::Install) and makes the control window.
  void Start(int cards, const std::vector<std::string>& hardware = {});
  // The same on the fake driver, which counts every message and fails those it is told to.
  void StartOnFake(int cards);
  // Ticks "Analog Inputs"; the mixer or null.
  TfrmAnalogInp* Open();
  // The mixer as the user closes it, and the control window's answer handled.
  void CloseByUser();

  // tarnctl get KIND of card (1..4) and pair (0..3), as a number.
  static DWORD Get(const char* kind, int card, int pair);
  // The meter of a channel numbered from 1.
  TLevelMeter* Meter(int channel) const { return mixer()->meterFeed.Meter(channel - 1); }
  TSlider* Fader(int channel) const;
  TSpeedButton* MuteButton(int channel) const;
  TCheckBox* LinkBox(int pairOfAllCards) const;
  TfrmAnalogInp* mixer() const { return frmAnalogInp; }
  // Handles the window's messages until pred holds.
  static bool Until(const std::function<bool()>& pred, int ms = 3000);

  void MakeControlWindow();

  testsupport::MessageBoxRecorder boxes_;
  mgrtest::FakeWaveDriver fake_;
};
