// What assistive technology reads of a mixer's strips: the faders and meters named after their
// channels, a fader saying the gain the card applies and a meter reading its scale; the guide
// lines and bracket glyphs are for the eye only.
#include "forms/stdctrls.h"
#include "manager/mixer/MixerWindow.h"
#include "manager/mixer/ScaleReading.h"

namespace {

constexpr char kMuteHintStart[] = "Stummschaltung ";
constexpr char kMuteHintEnd[] = " An/Aus";

// "Kanal 9" of "Stummschaltung Kanal 9 An/Aus".
std::string ChannelOfMuteHint(const std::string& hint) {
  std::string channel = hint;
  if (channel.rfind(kMuteHintStart, 0) == 0) channel.erase(0, sizeof kMuteHintStart - 1);
  const size_t end = channel.rfind(kMuteHintEnd);
  if (end != std::string::npos && end + sizeof kMuteHintEnd - 1 == channel.size()) channel.erase(end);
  return channel;
}

// The mute button of the fader's side of its pair panel.
const TSpeedButton* MuteOf(const TWinControl* pairPanel, const TSlider* fader) {
  for (int i = 0; i < pairPanel->ControlCount(); ++i) {
    const auto* button = dynamic_cast<const TSpeedButton*>(pairPanel->Controls(i));
    if (button && button->Tag() % 2 == fader->Tag()) return button;
  }
  return nullptr;
}

template <class Visit>
void ForEachInPairPanels(TPanel* strip, Visit visit) {
  for (int i = 0; i < strip->ControlCount(); ++i) {
    auto* pairPanel = dynamic_cast<TWinControl*>(strip->Controls(i));
    if (!pairPanel) continue;
    for (int j = 0; j < pairPanel->ControlCount(); ++j) visit(pairPanel, pairPanel->Controls(j));
  }
}

}  // namespace

void TMixerWindow::DescribeForReaders() {
  ForEachInPairPanels(pnSliders, [this](TWinControl* pairPanel, TControl* control) {
    if (dynamic_cast<TLabel*>(control)) control->SetAccessibleRole(TAccessibleRole::Ignored);
    auto* fader = dynamic_cast<TSlider*>(control);
    if (!fader) return;
    if (const TSpeedButton* mute = MuteOf(pairPanel, fader)) fader->SetAccessibleName(ChannelOfMuteHint(mute->Hint()));
    fader->SetGainLaw(design_.levelDb);
  });
  ForEachInPairPanels(pnMeters, [this](TWinControl* pairPanel, TControl* control) {
    if (dynamic_cast<TLabel*>(control)) control->SetAccessibleRole(TAccessibleRole::Ignored);
    auto* meter = dynamic_cast<TLevelMeter*>(control);
    if (!meter) return;
    meter->SetAccessibleName("Pegel Kanal " + std::to_string(meter->Tag() + 1));
    meter->SetScaleReading(ScaleBeside(pnMeters, pairPanel, meter));
  });
}
