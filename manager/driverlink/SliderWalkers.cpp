/*
 * Gathers the faders of a component or a parent control into a list first and then acts on that
 * list, so an action that adds or reorders controls does not disturb the walk. The list holds
 * plain pointers, so an action must not delete a fader whose turn is still to come.
 */
#include "manager/driverlink/SliderWalkers.h"

#include <vector>

namespace {

// The faders among a parent's controls, taken before any action may change that list.
std::vector<TSlider*> SlidersAmong(const TWinControl* parent) {
  std::vector<TSlider*> faders;
  if (parent == nullptr) return faders;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    if (auto* fader = dynamic_cast<TSlider*>(parent->Controls(i))) faders.push_back(fader);
  }
  return faders;
}

}  // namespace

void ForEachSlider(TComponent* component, const SliderAction& action) {
  std::vector<TSlider*> faders;
  for (int i = 0; i < component->ComponentCount(); ++i) {
    if (auto* fader = dynamic_cast<TSlider*>(component->Components(i))) faders.push_back(fader);
  }
  for (TSlider* fader : faders) action(component, fader);
}

void ForEachSiblingSlider(TControl* control, void* data, const SiblingSliderAction& action) {
  for (TSlider* fader : SlidersAmong(control->Parent())) action(control, data, fader);
}

void SyncSiblingSliders(TSlider* fader, TWinControl* container) {
  if (fader == nullptr) {
    const auto inContainer = SlidersAmong(container);
    if (inContainer.empty()) return;
    fader = inContainer.front();
  }
  // Read once before the loop, so every sibling gets the same value even if setting one fader
  // moves another.
  const int position = fader->Position();
  for (TSlider* sibling : SlidersAmong(fader->Parent())) sibling->SetPosition(position);
}
