// The output mixer's form: the ground panel with the monitoring header and the scroll box that
// holds card 0's route panels and strips, and the check panel.
#include <array>

#include "manager/mixer/Aout.h"
#include "manager/mixer/MixerStrips.h"
#include "manager/mixer/MixerValues.h"

namespace {

// The design client area (the window manager's frame comes around it).
constexpr int kClientWidth = 339;
// Equals kGroundHeight + 50, the sum that kOutputMixerDesign in Aout.cpp writes out as 520 + 50;
// these values have to change together.
constexpr int kClientHeight = 570;
constexpr int kGroundHeight = 520;
constexpr int kSpacer = 7;
constexpr int kRouteButtonWidth = 53;
// One more than the 16-pixel step between input buttons, so neighbours overlap by a pixel. It is
// also the amount by which chkPunchModeClick grows and shrinks the panels, through btnOnPunch's
// height.
constexpr int kRouteButtonHeight = 17;

const TScaleLabels kLevelScale = {{"0", 10},   {"-10", 32}, {"-20", 54}, {"-30", 75},
                                  {"-40", 86}, {"-45", 96}, {"-60", 109}, {"dB", 163}};

struct TRoutePanelDesign {
  const char* name;
  int left;
  int width;
  const char* suffix;  // of its buttons' names
};
// Indexed by output pair in BuildRoutePanels, so there must be an entry for each of the
// kPairsPerCard pairs, in order.
constexpr std::array<TRoutePanelDesign, 4> kRoutePanels = {{{"pnRoute12", 6, 67, "12"},
                                                            {"pnRoute34", 86, 71, "34"},
                                                            {"pnRoute56", 166, 67, "56"},
                                                            {"pnRoute78", 246, 67, "78"}}};

}  // namespace

void TfrmAnalogOut::BuildGround(TStripBuilder& build) {
  SetUpFrame("frmAnalogOut", "Tarn 8 Midi Analog Outputs", kClientWidth, kClientHeight);

  pnGround = build.Panel(this, "pnGround", 0, 0, kClientWidth, kGroundHeight);
  pnGround->SetAlign(alTop);
  pnGround->SetBevelInner(bvRaised);
  pnGround->SetBevelOuter(bvLowered);
  mixerGroup = pnGround;
  build.Panel(pnGround, "pnTopSpacer", 0, 0, kClientWidth, kSpacer)->SetAlign(alTop);
  // The header's parent is the ground panel and not the scroll box, so it stays in place while the
  // strips scroll. For that reason chkPlaybackSelClick has to hide it separately and count its
  // height apart from the panel's.
  pnMonHeader = build.Panel(pnGround, "pnMonHeader", 0, kSpacer, kClientWidth, 20);
  pnMonHeader->SetAlign(alTop);
  build.Panel(pnMonHeader, "pnHeaderLeft", 0, 0, kSpacer, 20)->SetAlign(alLeft);
  build.Panel(pnMonHeader, "pnHeaderRight", 0, 0, kSpacer, 20)->SetAlign(alRight);
  build.Label(pnMonHeader, "Monitoring", 15, 2, 120, [](TLabel* title) {
    title->Font()->SetName("Arial");
    title->Font()->SetHeight(-13);
    title->Font()->SetStyle(fsBold | fsItalic);
    title->SetHeight(16);
  });
  build.Panel(pnGround, "pnLeftSpacer", 0, 0, kSpacer, kGroundHeight)->SetAlign(alLeft);
  build.Panel(pnGround, "pnRightSpacer", 0, 0, kSpacer, kGroundHeight)->SetAlign(alRight);
  // The scroll box must exist before the two calls below, which use it as the parent of their
  // panels.
  AddScrollBox(pnGround);

  BuildRoutePanels(build);
  BuildMixerStrips(build);
}

void TfrmAnalogOut::BuildRoutePanels(TStripBuilder& build) {
  pnPlaybackSel = build.Panel(ScrollBox, "pnPlaybackSel", 0, 0, 321, 86);
  for (int pair = 0; pair < kPairsPerCard; ++pair) {
    const TRoutePanelDesign& design = kRoutePanels[pair];
    TPanel* panel = build.Panel(pnPlaybackSel, design.name, design.left, 1, design.width, 84);
    auto button = [&](const std::string& name, const std::string& caption, int top, int tag, int group,
                      TRouteButtonKind kind) {
      auto* made = new TSpeedButton(this);
      made->SetName(name);
      made->SetCaption(caption);
      made->SetBounds(0, top, kRouteButtonWidth, kRouteButtonHeight);
      // The tag's meaning depends on the kind: an input button holds the input pair it selects, an
      // OnRec or OnPunch button the output pair it belongs to. Code that needs the output pair
      // must look at the kind first, as PanelPair and ColourRouteButton do.
      made->SetTag(tag);
      made->SetGroupIndex(group);
      // Lets a click release the pressed button of a group, which is how monitoring or a condition
      // is switched off.
      made->SetAllowAllUp(true);
      made->SetNumGlyphs(kind);
      made->SetCursor(crHandPoint);
      made->SetShowHint(true);
      made->SetParent(panel);
      return made;
    };
    // Input buttons are created before OnRec and OnPunch, and the order matters: ShowRoute walks
    // the controls in sequence, and ConditionClick needs the right input already pressed to build
    // its route. For output pair 1 and input 2 this makes btnMon34In5 with caption "IN 5-6", top
    // 32, tag 2 and group 2.
    for (int input = 0; input < kPairsPerCard; ++input) {
      TSpeedButton* in = button("btnMon" + std::string(design.suffix) + "In" + std::to_string(2 * input + 1),
                                "IN " + std::to_string(2 * input + 1) + "-" + std::to_string(2 * input + 2),
                                16 * input, input, pair + 1, rbInput);
      in->OnClick = [this](TObject* s) { MonButtonClick(s); };
    }
    // OnRec and OnPunch share group 5, so pressing one releases the other. Groups 1 to 4 belong to
    // the input buttons, one for each output pair, hence the + 1 that is taken off again wherever
    // the pair is needed.
    TSpeedButton* onRec = button("btnOnRec" + std::string(design.suffix), "OnRec", 67, pair, 5, rbOnRec);
    onRec->OnClick = [this](TObject* s) { btnInpMonOnRecClick(s); };
    TSpeedButton* onPunch = button(pair == 0 ? std::string("btnOnPunch") : "btnOnPunch" + std::string(design.suffix),
                                   "OnPunch", 83, pair, 5, rbOnPunch);
    // At top 83 and 17 high, the button ends at 100, beyond the panel's 84. It stays hidden until
    // chkPunchModeClick has made the panel 84 + 17 = 101 high.
    onPunch->SetVisible(false);
    onPunch->OnClick = [this](TObject* s) { btnInpMonOnPunchClick(s); };
    if (pair == 0) btnOnPunch = onPunch;
  }
}

void TfrmAnalogOut::BuildMixerStrips(TStripBuilder& build) {
  // The panels below the monitoring area follow each other directly: meters from 87 to 87 + 185 =
  // 272, faders to 272 + 180 = 452, then the numbers. The monitoring panel above ends at 86.
  pnMeters = build.Panel(ScrollBox, "pnMeters", 6, 87, 315, 185);
  build.BuildMeterStrip(pnMeters, {{"pnMeter12", "Panel1", "Panel3", "Panel4"},
                                   {"Meter1", "Meter2", "LevelMeter1", "LevelMeter2", "LevelMeter3", "LevelMeter4",
                                    "LevelMeter5", "LevelMeter6"}});
  pnSliders = build.Panel(ScrollBox, "pnSliders", 6, 272, 315, 180);
  build.BuildFaderStrip(pnSliders, {{"pnSlider12", "Panel5", "Panel6", "Panel7"},
                                    {"SpeedButton31", "btnMuteOut2", "SpeedButton1", "SpeedButton2", "SpeedButton3",
                                     "SpeedButton4", "SpeedButton5", "SpeedButton6"},
                                    kLevelMin,
                                    kLevelMax,
                                    kLevelMax,
                                    52,
                                    21,
                                    kLevelScale});
  pnNumbers = build.Panel(ScrollBox, "pnNumbers", 6, 452, 315, 20);
  build.BuildNumberStrip(pnNumbers);
}

void TfrmAnalogOut::BuildCheckPanel() {
  AddCheckPanel(kGroundHeight, kClientWidth, 51);
  chkPlaybackSel = AddAreaBox("chkPlaybackSel", "&Monitoring", 8, 8, true);
  chkPlaybackSel->OnClick = [this](TObject* s) { chkPlaybackSelClick(s); };
  // Starts unchecked to match the hidden OnPunch buttons and the panel heights without their row.
  // chkPunchModeClick only adds or subtracts one row, so a different starting state would leave
  // the heights off by 17.
  chkPunchMode = AddAreaBox("chkPunchMode", "&PunchIn Mon.", 8, 28, false);
  chkPunchMode->OnClick = [this](TObject* s) { chkPunchModeClick(s); };
  chkPeakMeter = AddAreaBox("chkPeakMeter", "&Level Meter", 104, 8, true);
  chkPeakMeter->OnClick = [this](TObject* s) { chkPeakMeterClick(s); };
  chkSlider = AddAreaBox("chkSlider", "&Fader", 104, 28, true);
  chkSlider->OnClick = [this](TObject* s) { chkSliderClick(s); };
}
