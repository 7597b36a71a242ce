/*
 * Assembles the analog input mixer from the shared mixer window and the strip builder. The
 * constructor lays out one card's strips and the check panel; FormCreate then copies the strips
 * for the cards present and prepares handles, faders, metering and blocks. FormShow reads mutes
 * and then faders from the driver, but does nothing unless FormCreate has set ready, which needs
 * both block allocations to have succeeded. Closing stops the metering, while the pair handles
 * stay open until the form is destroyed.
 */
#include "manager/mixer/Ainp.h"

#include "manager/mixer/MixerStrips.h"
#include "manager/mixer/MixerValues.h"

int TfrmAnalogInp::fixedHeight = 0;

// Tells the shared window code which driver messages and value conversions serve the input side.
// The height 414 + 50 is the mixer panel plus the check panel, the same 464 as kClientHeight, so a
// change to either panel has to be made here, there and in the two Build methods.
const TMixerDesign kInputMixerDesign{ControlDirection::In,
                                     DM_IN_GET_GAIN,
                                     DM_IN_SET_GAIN,
                                     DM_IN_GET_MUTE,
                                     DM_IN_SET_MUTE,
                                     GainWord,
                                     GainPosition,
                                     GainDb,
                                     414 + 50,
                                     MeterStartRule::EveryPair};

namespace {

// The design client area (the window manager's frame comes around it).
constexpr int kClientWidth = 340;
constexpr int kClientHeight = 464;
constexpr int kSpacer = 7;

const TScaleLabels kGainScale = {{"+18", 10}, {"+10", 23}, {"0", 40},   {"-10", 57},
                                 {"-20", 72}, {"-30", 95}, {"-40", 109}, {"dB", 163}};

}  // namespace

TfrmAnalogInp::TfrmAnalogInp(TComponent* owner) : TMixerWindow(owner, kInputMixerDesign, fixedHeight) {
  SetUpFrame("frmAnalogInp", "Tarn 8 Midi Analog Inputs", kClientWidth, kClientHeight);
  BuildMixerArea();
  BuildCheckPanel();
  // Holds just the panels that a check box can hide; the number strip has no box and stays out.
  areas = {pnMeters, pnSliders};

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

void TfrmAnalogInp::BuildMixerArea() {
  TStripBuilder build(this);
  grpInput = build.Panel(this, "grpInput", 0, 0, kClientWidth, 414);
  grpInput->SetAlign(alTop);
  grpInput->SetBevelInner(bvRaised);
  grpInput->SetBevelOuter(bvLowered);
  mixerGroup = grpInput;
  build.Panel(grpInput, "pnLeftSpacer", 0, 0, kSpacer, 414)->SetAlign(alLeft);
  build.Panel(grpInput, "pnRightSpacer", 0, 0, kSpacer, 414)->SetAlign(alRight);
  AddScrollBox(grpInput);

  // The three panels stack without gaps: meters from 9 to 9 + 185 = 194, faders from there to 194
  // + 180 = 374, then the numbers. Changing one height means moving the panels below it.
  pnMeters = build.Panel(ScrollBox, "pnMeters", 6, 9, 315, 185);
  build.BuildMeterStrip(pnMeters, {{"pnMeter12", "Panel1", "Panel2", "Panel3"}, {}});
  pnSliders = build.Panel(ScrollBox, "pnSliders", 6, 194, 315, 180);
  build.BuildFaderStrip(pnSliders, {{"pnSlider12", "Panel4", "Panel5", "Panel6"},
                                    {"btnMuteOut1", "btnMuteOut2", "SpeedButton1", "SpeedButton2", "SpeedButton3",
                                     "SpeedButton4", "SpeedButton5", "SpeedButton6"},
                                    kGainMin,
                                    kGainMax,
                                    kGainMin,
                                    53,
                                    22,
                                    kGainScale});
  pnNumbers = build.Panel(ScrollBox, "pnNumbers", 6, 374, 315, 20);
  build.BuildNumberStrip(pnNumbers);
}

void TfrmAnalogInp::BuildCheckPanel() {
  AddCheckPanel(414, kClientWidth, 50);
  chkPeakMeter = AddAreaBox("chkPeakMeter", "&Level Meter", 8, 8, true);
  chkPeakMeter->OnClick = [this](TObject* s) { chkPeakMeterClick(s); };
  chkGainSlider = AddAreaBox("chkGainSlider", "&Fader", 8, 28, true);
  chkGainSlider->OnClick = [this](TObject* s) { chkGainSliderClick(s); };
}

void TfrmAnalogInp::FormCreate(TObject*) {
  TakeIcon();
  OpenPairHandles();  // a device that cannot be opened ends the set-up here, silently
  StartSetUp();
  CloneCards({pnMeters, pnSliders, pnNumbers});
  LinkFaders();
  meterFeed.SetUp(Cards());
  SetControlHints();
  // Both allocations run before their results are combined, so a failure of the first does not
  // skip the second.
  const bool pairBlocks = AllocatePairBlocks();
  const bool meterBlock = meterFeed.AllocateBlock();
  JoinActivation();
  ready = pairBlocks && meterBlock;
}

void TfrmAnalogInp::FormShow(TObject*) {
  if (!ready) return;
  eventsOn = true;
  // A failed read clears ready and leaves before CompleteShow, so the faders are not read either.
  if (!ReadAllMutes()) {
    ready = false;
    return;
  }
  CompleteShow([this] { ReadFaders(); });
}

void TfrmAnalogInp::FormClose(TObject*, TCloseAction&) {
  SavePlacement();
  meterFeed.StopMetering();
  TellOwnerClosed();
}

void TfrmAnalogInp::FormDestroy(TObject*) { ClosePairHandles(); }

void TfrmAnalogInp::chkPeakMeterClick(TObject*) { MeterAreaClick(chkPeakMeter); }

void TfrmAnalogInp::chkGainSliderClick(TObject*) { FaderAreaClick(chkGainSlider); }
