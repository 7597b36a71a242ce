// What assistive technology (a screen reader, a scripted client) is told of a control. The
// library derives a control's role, name and state from its class, caption and hint; a control
// whose class says too little (a fader, a level meter) states them here.
#pragma once
#include <string>

enum class TAccessibleRole {
  Automatic,  // from the control's class
  Ignored,    // a part of another control, or a decoration: not shown to assistive technology
  Pane,
  StaticText,
  PushButton,
  ToggleButton,
  Slider,
  LevelIndicator,
};

// A control's value as a number in a range, and as the text a person would read off it.
struct TAccessibleValue {
  double current = 0;
  double minimum = 0;
  double maximum = 0;
  double step = 1;
  std::string text;
  // Whether assistive technology may set it.
  bool settable = false;
};
