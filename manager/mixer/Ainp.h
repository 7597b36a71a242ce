// The analog input mixer: for every card, a peak meter, a gain fader and a mute button per input
// channel and a link box per stereo pair; meter and fader areas and the check panel can be
// hidden. Opened and closed by the control window's "Analog Inputs" box.
#pragma once
#include "manager/controls/Class_b.h"
#include "manager/mixer/MixerWindow.h"

class TfrmAnalogInp : public TMixerWindow {
 public:
  explicit TfrmAnalogInp(TComponent* owner);

  TPanel* grpInput;
  TExtCheckBox* chkPeakMeter;
  TExtCheckBox* chkGainSlider;
  TPairHandles& inHandles = pairHandles;

  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void FormDestroy(TObject* sender);
  void chkPeakMeterClick(TObject* sender);
  void chkGainSliderClick(TObject* sender);

  // The outer height at which input mixers are held.
  static int fixedHeight;

 private:
  void BuildMixerArea();
  void BuildCheckPanel();
};

extern const TMixerDesign kInputMixerDesign;
