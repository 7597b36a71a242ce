// A person's day: every window used, the control window closed and opened again, the second card
// removed, the driver uninstalled; each effect read with tarnctl and tarn-setup.
#include <cctype>
#include <iostream>
#include <sstream>
#include <string>

#include "demo/tour.h"
#include "testsupport/installed_machine.h"

using namespace std::chrono_literals;

namespace demo {

namespace {

constexpr char kInputs[] = "Tarn 8 Midi Analog Inputs";
constexpr char kOutputs[] = "Tarn 8 Midi Analog Outputs";
constexpr char kSettings[] = "Tarn 8 Midi Einstellungen Karte #1";

// Strips newlines and blanks from the end only, so that a tool's printed line can be compared as a
// whole: "0x00010000\n" becomes "0x00010000". The empty() test comes first because back() on an
// empty string is undefined.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Reads from card 1's pair 1-2, whatever the kind. A tarnctl that fails throws through Tool, so it
// does not pass for a value that merely differs.
std::string CardValue(const Tour& tour, const char* kind) {
  return Trimmed(tour.Tool("tarnctl", {"get", kind, "1", "1-2"}));
}
// Compares the full text, so a pair with both halves set, or neither, counts as not muted here.
bool Input2Muted(const Tour& tour) { return CardValue(tour, "in-mute") == "0xFFFF0000"; }
bool OutputsHearInput34(const Tour& tour) { return CardValue(tour, "route") == "0x00010000"; }

// A click into a window brought to the front first, as a person would.
void ClickIn(const Tour& tour, const std::string& title, int x, int y) {
  // Window() waits for the title and throws when it never shows, so the id is valid below.
  // Activating comes before the click because several windows are open by then and may cover one
  // another.
  const std::string window = tour.Window(title);
  tour.Desktop().Xdo({"windowactivate", "--sync", window});
  Tour::Settle();
  tour.Desktop().ClickAt(window, x, y);
}

// Waits for each window before the next click, then changes card 1 through the mixers. The mute
// and the route set here are what CloseAndReopen checks later, so the two must run in this order
// on one machine.
void OpenEverything(const Tour& tour) {
  tour.OpenControlWindow();
  ClickIn(tour, kControlWindow, 30, 14);
  tour.Window(kInputs);
  ClickIn(tour, kControlWindow, 30, 33);
  tour.Window(kOutputs);
  ClickIn(tour, kControlWindow, 28, 55);
  tour.Window(kSettings);
  ClickIn(tour, kInputs, 53, 338);  // mute of input 2
  // The click can return before the card has the new value, so the value is polled, not read once.
  tour.Expect([&] { return Input2Muted(tour); }, "input 2 muted");
  ClickIn(tour, kOutputs, 41, 54);  // "IN 3-4" for outputs 1-2
  tour.Expect([&] { return OutputsHearInput34(tour); }, "outputs 1-2 hearing IN 3-4");
  std::cout << "  card 1: in-mute 1-2 " << CardValue(tour, "in-mute") << ", route 1-2 " << CardValue(tour, "route")
            << std::endl;
}

void CloseAndReopen(Tour& tour) {
  // Closing the control window has to take the input mixer and the settings with it; only the
  // mixers may return when it opens again.
  tour.Desktop().Press(tour.Window(kControlWindow), {"alt+F4"});
  tour.Gone(kInputs);
  tour.Gone(kSettings);
  tour.Shot("story-3-closed");
  tour.OpenControlWindow();
  tour.Window(kInputs);
  tour.Window(kOutputs);
  Tour::Settle(500ms);
  // Looked at once after the pause above: waiting for "not shown" would succeed at once and miss a
  // settings window that appears a little late.
  if (tour.Desktop().Shown(kSettings)) throw TourFailed("the settings came back");
  if (!Input2Muted(tour) || !OutputsHearInput34(tour)) throw TourFailed("card 1 changed");
  std::cout << "  card 1 unchanged: in-mute 1-2 " << CardValue(tour, "in-mute") << ", route 1-2 "
            << CardValue(tour, "route") << std::endl;
  tour.Shot("story-3-reopened");
}

// Expects the manager to have ended already. Both boxes are answered in the order they appear, and
// the process must end before its result is read.
void Uninstall(Tour& tour) {
  const testsupport::Desktop& desktop = tour.Desktop();
  testsupport::Process uninstaller(testsupport::ProgramPath("tarnuninst"), {}, desktop.Env());
  if (!desktop.Answer("Warning", "y")) throw TourFailed("no answered question");
  if (!desktop.Answer("Info", "n")) throw TourFailed("no answered restart question");
  tour.Expect([&] { return !uninstaller.Running(); }, "tarnuninst to end");
  // Run directly, not through Tool: an absent installation is reported as exit code 3, which Tool
  // would turn into a failure.
  const int status = testsupport::RunProgram("tarn-setup", {"status"}).exitCode;
  if (status != 3) throw TourFailed("the installation is not absent (status " + std::to_string(status) + ")");
  std::istringstream exported(tour.Tool("tarnreg", {"export"}));
  int keys = 0;
  // Counts key headers, not values: a line "[Software\Tarn]" adds 1, while "Name"="Tarn" adds 0
  // because it does not start with a bracket. Lower-casing first makes the match ignore case; the
  // unsigned char cast is needed because tolower is undefined for negative values.
  for (std::string line; std::getline(exported, line);) {
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    keys += line.starts_with("[") && line.find("tarn") != std::string::npos;
  }
  std::cout << "  installation: absent; registry keys left: " << keys << " (the manager's placements)" << std::endl;
}

}  // namespace

void StoryTour(Tour& tour) {
  tour.Step("story 1: installed with 2 cards, tarnmgr started, its icon in the tray");
  // Declared before the manager, so it is destroyed after it, also when a step throws. All five
  // steps share this machine, and each builds on the state the previous one left.
  testsupport::InstalledMachine machine(2);
  auto manager = tour.StartManager();
  tour.Expect([&] { return tour.Desktop().TrayIconCentre().has_value(); }, "the tray icon");
  tour.Shot("story-1-tray-icon");

  tour.Step("story 2: both mixers and the settings ticked; a mute and a route clicked");
  OpenEverything(tour);
  Tour::Settle(500ms);
  tour.Shot("story-2-everything-open");

  tour.Step("story 3: the control window closed, then a double-click: the mixers back, not the settings");
  CloseAndReopen(tour);

  tour.Step("story 4: tarnctl remove 2 with everything open: the manager ends, its icon goes");
  tour.Tool("tarnctl", {"remove", "2"});
  // The manager has to end by itself once the card is removed, which is why StopManager is not
  // called in this tour.
  tour.Expect([&] { return !manager->Running(); }, "tarnmgr to end");
  tour.Expect([&] { return !tour.Desktop().TrayIconCentre(); }, "the tray to empty");
  std::istringstream status(tour.Tool("tarnctl", {"status"}));
  std::string line;
  std::getline(status, line);
  // Overwrites the first line with the second, which is the one printed.
  std::getline(status, line);
  std::cout << "  " << line << " (the one asking)" << std::endl;
  tour.Shot("story-4-removed");

  tour.Step("story 5: tarnuninst, Yes and then No to the restart");
  Uninstall(tour);
  tour.Shot("story-5-uninstalled");
}

}  // namespace demo
