// The input and the output mixer, each with 1 card and with 4 cards (scrolled two cards on),
// playing tones; the output mixer monitoring on every card.
#include <string>
#include <utility>
#include <vector>

#include "demo/tour.h"
#include "testsupport/installed_machine.h"

using namespace std::chrono_literals;

namespace demo {

namespace {

constexpr char kInputs[] = "Tarn 8 Midi Analog Inputs";
constexpr char kOutputs[] = "Tarn 8 Midi Analog Outputs";

struct Tone {
  int card;
  const char* pair;
};

void PlayTones(const Tour& tour, const std::vector<Tone>& tones) {
  for (const Tone& tone : tones) {
    tour.Tool("tarnctl", {"source", std::to_string(tone.card), tone.pair, "in", "tone", "1000", "-6"});
  }
}

// Monitoring on every card: 1-2 hears IN 3-4 always, 3-4 IN 5-6 on record (recording), 5-6 IN 1-2
// at punch-in (waiting), with the punch-in row shown.
void MonitorOnEveryCard(const Tour& tour, int cards) {
  tour.Desktop().ClickAt(tour.Window(kOutputs), 18, 556);  // "PunchIn Mon."
  for (int card = 1; card <= cards; ++card) {
    const std::string c = std::to_string(card);
    tour.Tool("tarnctl", {"source", c, "1-2", "out", "silence"});
    tour.Tool("tarnctl", {"set", "route", c, "1-2", "00010000"});
    tour.Tool("tarnctl", {"set", "route", c, "3-4", "00020001"});
    tour.Tool("tarnctl", {"set", "route", c, "5-6", "00000100"});
    tour.Tool("tarnctl", {"set", "out-level", c, "7-8", "A000A000"});
  }
  // The mixer registers for an input's recording state once it shows the route.
  Tour::Settle(1s);
  for (int card = 1; card <= cards; ++card) tour.Tool("tarnctl", {"record", std::to_string(card), "5-6", "on"});
}

struct MixerScene {
  int cards;
  const char* picture;
  const char* title;
  int boxTop;  // the mixer's box in the control window's check panel
  std::vector<Tone> tones;
};

void ShowMixer(Tour& tour, const MixerScene& scene) {
  const testsupport::Desktop& desktop = tour.Desktop();
  tour.Step(std::string(scene.title) + " with " + std::to_string(scene.cards) + " card(s)");
  testsupport::InstalledMachine machine(scene.cards);
  auto manager = tour.StartManager();
  desktop.ClickAt(tour.OpenControlWindow(), 30, scene.boxTop + 10);
  const std::string mixer = tour.Window(scene.title);
  const bool outputs = std::string(scene.title) == kOutputs;
  if (outputs) MonitorOnEveryCard(tour, scene.cards);
  PlayTones(tour, scene.tones);
  if (scene.cards > 1) {  // the scroll bar's right arrow, two cards further
    const testsupport::Rect r = desktop.Geometry(mixer);
    desktop.Click({r.x + r.w - 17, r.y + (outputs ? 527 : 404)}, "1", 8);
  }
  Tour::Settle(600ms);
  tour.WindowShot(scene.title, scene.picture);
  tour.StopManager(std::move(manager));
}

}  // namespace

void MixersTour(Tour& tour) {
  const MixerScene scenes[] = {
      {1, "input-mixer-1card", kInputs, 4, {{1, "1-2"}, {1, "5-6"}}},
      {4, "input-mixer-4cards", kInputs, 4, {{1, "3-4"}, {2, "1-2"}, {3, "3-4"}, {3, "7-8"}, {4, "5-6"}}},
      {1, "output-mixer-1card", kOutputs, 23, {{1, "3-4"}, {1, "5-6"}}},
      {4, "output-mixer-4cards", kOutputs, 23, {{1, "3-4"}, {2, "3-4"}, {3, "5-6"}, {4, "3-4"}, {4, "5-6"}}},
  };
  for (const MixerScene& scene : scenes) ShowMixer(tour, scene);
}

}  // namespace demo
