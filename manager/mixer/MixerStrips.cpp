/*
 * Creates the controls of one card's strips in code. Each control is constructed with the window
 * and then given a panel or strip as parent, with pair p placed 80 * p to the right. Fader, mute
 * and link events are forwarded to the window's own handlers. Generated names draw on one counter
 * per builder, so the order of the build calls decides them, and a second builder on the same
 * window would start again at 1.
 */
#include "manager/mixer/MixerStrips.h"

#include "manager/mixer/MixerWindow.h"

// The tops are pixels and not proportional to dB: 0 to -20 spans 93 pixels, -20 to -60 only 60.
// They serve both the guide lines in the pair panels and the captions on the strip, which agree
// because the pair panels sit at top 0.
const TScaleLabels kMeterScale = {{"0", 3},   {"-5", 24},  {"-10", 48}, {"-20", 96},
                                  {"-30", 128}, {"-40", 144}, {"-60", 156}, {"dB", 171}};

namespace {

constexpr int kPairPitch = 80;
constexpr int kPairPanelWidth = 53;
constexpr int kMeterTop = 6;
constexpr int kMeterHeight = 163;
constexpr int kMeterWidth = 18;
constexpr int kFaderTop = 12;
constexpr int kFaderHeight = 112;
constexpr int kFaderWidth = 4;
constexpr std::array<int, 2> kMeterLeft = {6, 28};
constexpr std::array<int, 2> kFaderLeft = {12, 36};
constexpr std::array<int, 2> kMuteLeft = {4, 28};
constexpr std::array<const char*, 4> kLinkBoxes = {"chkLink12", "chkLink34", "chkLink56", "chkLink78"};
// Each entry is kMuteLeft[side] + 80 * pair: channel 5 is pair 2, side 1, so 28 + 160 = 188. A
// change of pitch has to be made here too.
constexpr std::array<int, 8> kNumberLeft = {4, 28, 84, 108, 164, 188, 244, 268};

}  // namespace

// The counter is shared by all prefixes, so a number is not used twice even between labels and
// meters.
std::string TStripBuilder::NextName(const char* prefix) { return prefix + std::to_string(++labels_); }

TPanel* TStripBuilder::Panel(TWinControl* parent, const std::string& name, int left, int top, int width,
                            int height) {
  auto* panel = new TPanel(window_);
  panel->SetName(name);
  panel->SetCaption("");
  panel->SetBevelOuter(bvNone);
  panel->SetBounds(left, top, width, height);
  panel->SetParent(parent);
  return panel;
}

TLabel* TStripBuilder::Label(TWinControl* parent, const std::string& caption, int left, int top, int width,
                             const std::function<void(TLabel*)>& style) {
  auto* label = new TLabel(window_);
  label->SetName(NextName("Label"));
  label->SetAutoSize(false);
  label->SetCaption(caption);
  label->SetBounds(left, top, width, 13);
  // Runs after the defaults, so a style can override them.
  if (style) style(label);
  label->SetParent(parent);
  return label;
}

void TStripBuilder::GuideLines(TPanel* pairPanel, const TScaleLabels& scale) {
  for (const auto& [caption, top] : scale) {
    // "dB" is the unit, not a level, so the eight entries of kMeterScale give seven lines. The
    // std::string makes this a comparison of text instead of pointers.
    if (std::string(caption) == "dB") continue;
    Label(pairPanel, "-----------", 0, top, kPairPanelWidth, [](TLabel* line) {
      line->Font()->SetColor(clGray);
      line->Font()->SetStyle(fsItalic);
      line->SetTransparent(true);
    });
  }
}

void TStripBuilder::Scale(TPanel* strip, int left, int width, const TScaleLabels& scale) {
  for (int pair = 0; pair < kPairsPerCard; ++pair) {
    // The captions belong to the strip and stand in the gap between pair panels: for the meters,
    // pair 0's panel ends at 53, its scale runs from 57 to 79 and the next panel begins at 80.
    for (const auto& [caption, top] : scale) Label(strip, caption, left + kPairPitch * pair, top, width);
  }
}

void TStripBuilder::BuildMeterStrip(TPanel* strip, const TMeterStripDesign& design) {
  for (int pair = 0; pair < kPairsPerCard; ++pair) {
    TPanel* pairPanel = Panel(strip, design.pairPanels[pair], kPairPitch * pair, 0, kPairPanelWidth, 185);
    // Lamps and guide lines only: a meter frame repaints the strip's window once, not each pair's.
    pairPanel->SetDrawnByParent(true);
    GuideLines(pairPanel, kMeterScale);
    for (int side = 0; side < 2; ++side) {
      const int channel = 2 * pair + side;
      auto* meter = new TLevelMeter(window_);
      const char* name = design.meters[channel];
      // On a fresh builder the first panel's guide lines take Label1 to Label7, so an unnamed
      // first meter becomes LevelMeter8.
      meter->SetName(name && *name ? std::string(name) : NextName("LevelMeter"));
      meter->SetBounds(kMeterLeft[side], kMeterTop, kMeterWidth, kMeterHeight);
      meter->SetLumiHeight(5);
      meter->SetNumLumisRed(1);
      meter->SetNumLumisOrange(12);
      // The same constant as the feed's fall timer, so the two periods change together.
      meter->SetTimerInterval(kMeterFallPeriod);
      meter->LevelMaxHold = 3000;
      // TMeterFeed::SetUp finds the meter by this Tag, which for card 0 is the channel itself; a
      // meter of a further card needs 8 * card added.
      meter->SetTag(channel);
      meter->SetParent(pairPanel);
    }
  }
  Scale(strip, 57, 22, kMeterScale);
}

void TStripBuilder::BuildFaderStrip(TPanel* strip, const TFaderStripDesign& design) {
  for (int pair = 0; pair < kPairsPerCard; ++pair) {
    TPanel* pairPanel = Panel(strip, design.pairPanels[pair], kPairPitch * pair, 0, kPairPanelWidth, 179);
    GuideLines(pairPanel, design.scale);
    for (int side = 0; side < 2; ++side) {
      const int channel = 2 * pair + side;
      auto* fader = new TSlider(window_);
      fader->SetName("Slider" + std::to_string(channel));
      fader->SetBounds(kFaderLeft[side], kFaderTop, kFaderWidth, kFaderHeight);
      fader->SetMax(design.max);
      fader->SetMin(design.min);
      fader->SetBtnHeight(26);
      fader->SetBtnWidth(18);
      fader->SetMoveRestriction(6);
      // Only the side, because MuteOf compares it with the mute button's Tag % 2: the mute of
      // channel 5 yields 1 and matches the right fader. The full channel is kept in Number.
      fader->SetTag(side);
      fader->SetNumber(channel);
      fader->SetPosition(design.position);
      // Attached after the range and position are set, so building the strip does not call
      // SliderChange.
      fader->OnChange = [w = window_](TObject* s) { w->SliderChange(s); };
      fader->SetParent(pairPanel);

      auto* mute = new TSpeedButton(window_);
      mute->SetName(design.muteButtons[channel]);
      mute->SetCaption("M");
      mute->SetBounds(kMuteLeft[side], 134, 20, 16);
      mute->SetTag(channel);
      // Separate groups for the two sides let both channels of a pair be muted at once; with all
      // up allowed, a second click releases a button.
      mute->SetGroupIndex(side + 1);
      mute->SetAllowAllUp(true);
      mute->SetCursor(crHandPoint);
      mute->OnClick = [w = window_](TObject* s) { w->btnMuteClick(s); };
      mute->SetParent(pairPanel);
    }
    // These bytes are character codes of the Symbol font and show as brackets only there, so the
    // style has to set the font name.
    for (const auto& [glyph, left] : {std::pair{"\xEB", 11}, std::pair{"\xFB", 33}}) {
      Label(pairPanel, glyph, left, 151, 10, [](TLabel* bracket) {
        bracket->Font()->SetName("Symbol");
        bracket->SetTransparent(true);
      });
    }
    auto* link = new TCheckBox(window_);
    link->SetName(kLinkBoxes[pair]);
    link->SetCaption("");
    link->SetBounds(19, 157, 15, 17);
    link->SetTag(-1);
    link->SetChecked(true);
    // Attached after SetChecked, so the initial check does not reach chkLinkClick.
    link->OnClick = [w = window_](TObject* s) { w->chkLinkClick(s); };
    link->SetParent(pairPanel);
  }
  Scale(strip, design.scaleLeft, design.scaleWidth, design.scale);
}

void TStripBuilder::BuildNumberStrip(TPanel* strip) {
  for (int channel = 0; channel < kChannelsPerCard; ++channel) {
    // Caption and Tag count from 1, while meter and mute Tags count from 0: channel 5 is shown as
    // "6".
    Label(strip, std::to_string(channel + 1), kNumberLeft[channel], 3, 20, [channel](TLabel* number) {
      number->SetAlignment(taCenter);
      number->SetTag(channel + 1);
    });
  }
}
