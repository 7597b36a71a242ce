// A mixer window on an installed machine: the control window made as the start-up makes it (it
// builds the device map), the mixer opened through its box, and the card watched with tarnctl;
// or the same on the fake driver, which counts every message and fails those it is told to.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "forms/forms.h"
#include "manager/mixer/Ainp.h"
#include "manager/mixer/Aout.h"
#include "manager/shell/Mixctrl.h"
#include "manager/tests/card_machine.h"
#include "manager/tests/fake_wave_driver.h"
#include "manager/tests/started_application.h"
#include "testsupport/msgbox_recorder.h"

class MixerMachineTest : public mgrtest::CardMachine {
 protected:
  void TearDown() override;

  // Installs the cards (hardware lines as CardMachine::Install) and makes the control window.
  void Start(int cards, const std::vector<std::string>& hardware = {});
  void StartOnFake(int cards);
  // The mixer as the user closes it, and the control window's answer handled.
  void CloseByUser();

  // tarnctl get KIND of card (1..4) and pair (0..3), as a number.
  static DWORD Get(const char* kind, int card, int pair);
  // The controls of a channel numbered from 1.
  TLevelMeter* Meter(int channel) const { return window()->meterFeed.Meter(channel - 1); }
  TSlider* Fader(int channel) const;
  TSpeedButton* MuteButton(int channel) const;
  TCheckBox* LinkBox(int pairOfAllCards) const;
  // Gives every pair of every card a value of KIND (tarnctl's name) with words apart, from
  // wordOf(position), opens the mixer, scrolls each card into view and back, and expects the card
  // to hold every value as given: showing a card's strips writes nothing to it.
  void ExpectScrollingThroughTheCardsWritesNothing(const char* kind, int cards, WORD (*wordOf)(int position));
  // Handles the window's messages until pred holds.
  static bool Until(const std::function<bool()>& pred, int ms = 3000);

  // The mixer under test (null when it is not open) and its box in the control window.
  virtual TMixerWindow* window() const = 0;
  virtual TCheckBox* box() const = 0;

  void MakeControlWindow();

  // Started before the recorder: starting the toolkit installs its own boxes over the recorder.
  mgrtest::StartedApplication application_;
  testsupport::MessageBoxRecorder boxes_;
  mgrtest::FakeWaveDriver fake_;
};

class InputMixerTest : public MixerMachineTest {
 protected:
  // Ticks "Analog Inputs"; the mixer or null.
  TfrmAnalogInp* Open();
  TfrmAnalogInp* mixer() const { return frmAnalogInp; }
  TMixerWindow* window() const override { return frmAnalogInp; }
  TCheckBox* box() const override { return MixControlWnd->chkAnalogInputs; }
};

class OutputMixerTest : public MixerMachineTest {
 protected:
  // Ticks "Analog Outputs"; the mixer or null.
  TfrmAnalogOut* Open();
  TfrmAnalogOut* mixer() const { return frmAnalogOut; }
  TMixerWindow* window() const override { return frmAnalogOut; }
  TCheckBox* box() const override { return MixControlWnd->chkAnalogOutputs; }
  // The route button of an output pair of all cards (0..15) with the caption's kind: input pair
  // 0..3 of its card, or the OnRec or OnPunch button.
  TSpeedButton* InputButton(int outputPair, int inputPair) const;
  TSpeedButton* OnRec(int outputPair) const;
  TSpeedButton* OnPunch(int outputPair) const;
  // The driver's notification as the card would post it.
  void Notify(UINT message, WPARAM wParam, int card, int pair) const;

 private:
  TSpeedButton* RouteButton(int outputPair, const std::function<bool(TSpeedButton*)>& which) const;
};
