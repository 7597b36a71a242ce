// Card 0's strips of a mixer window as its form has them: the meter strip (four pair panels with
// two meters and guide lines each, and the dB scale right of each), the fader strip (two faders,
// two mute buttons, the link box under its brackets, the scale) and the channel numbers. Further
// cards are copies of these (TMixerWindow::CloneCards). Every control is named, so it is copied.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "forms/buttons.h"
#include "forms/extctrls.h"
#include "forms/stdctrls.h"
#include "manager/controls/audioctl32.h"

class TMixerWindow;

// A scale: (caption, top) of each label.
using TScaleLabels = std::vector<std::pair<const char*, int>>;

struct TMeterStripDesign {
  std::array<const char*, 4> pairPanels;
  std::array<const char*, 8> meters;  // empty names are numbered by the builder
};

struct TFaderStripDesign {
  std::array<const char*, 4> pairPanels;
  std::array<const char*, 8> muteButtons;
  int min;
  int max;
  int position;
  int scaleLeft;   // of pair 0; pair p is 80 * p further right
  int scaleWidth;
  TScaleLabels scale;
};

class TStripBuilder {
 public:
  explicit TStripBuilder(TMixerWindow* window) : window_(window) {}

  // The meters get Tag 2p and 2p + 1, timer off, 40 ms per tick, a 3 s peak hold.
  void BuildMeterStrip(TPanel* strip, const TMeterStripDesign& design);
  // Faders with Tag 0 / 1 and Number 2p / 2p + 1 and OnChange = SliderChange; mute buttons with
  // Tag = channel, groups 1 and 2, all up allowed, OnClick = btnMuteClick; link boxes chkLink12..
  // chkLink78, checked, Tag -1, OnClick = chkLinkClick.
  void BuildFaderStrip(TPanel* strip, const TFaderStripDesign& design);
  // Labels "1".."8" with Tag 1..8.
  void BuildNumberStrip(TPanel* strip);

  // A panel at the given place, bevels none unless raised.
  TPanel* Panel(TWinControl* parent, const std::string& name, int left, int top, int width, int height);
  // A label of one line; style sets what else it needs before it is placed.
  TLabel* Label(TWinControl* parent, const std::string& caption, int left, int top, int width,
                const std::function<void(TLabel*)>& style = nullptr);

 private:
  std::string NextName(const char* prefix);
  // Dashed lines across a pair panel at the heights of its scale's numbers.
  void GuideLines(TPanel* pairPanel, const TScaleLabels& scale);
  void Scale(TPanel* strip, int left, int width, const TScaleLabels& scale);

  TMixerWindow* window_;
  int labels_ = 0;
};

// The meter strip's scale (dB): the same in both mixers.
extern const TScaleLabels kMeterScale;
