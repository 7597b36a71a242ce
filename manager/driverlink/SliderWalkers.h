// Walks over faders, for the mixer windows' linked faders.
#pragma once
#include <functional>

#include "manager/controls/audioctl32.h"

using SliderAction = std::function<void(TComponent* component, TSlider* fader)>;
using SiblingSliderAction = std::function<void(TControl* control, void* data, TSlider* fader)>;

// action(component, fader) for every fader the component owns, in ownership order.
void ForEachSlider(TComponent* component, const SliderAction& action);
// action(control, data, fader) for every fader among the controls of control's parent, in the
// parent's control order (control itself included when it is one).
void ForEachSiblingSlider(TControl* control, void* data, const SiblingSliderAction& action);
// Sets every fader that shares fader's parent to fader's position. Without a fader, the first
// fader among the container's controls leads; a container without one changes nothing.
void SyncSiblingSliders(TSlider* fader, TWinControl* container);
