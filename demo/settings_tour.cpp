// The settings dialog on 4 cards: opened from the control window, ">>" walked to card 4.
#include <string>
#include <utility>

#include "demo/tour.h"
#include "testsupport/installed_machine.h"

using namespace std::chrono_literals;

namespace demo {

namespace {

std::string CardDialog(int card) { return "Tarn 8 Midi Einstellungen Karte #" + std::to_string(card); }

}  // namespace

void SettingsTour(Tour& tour) {
  const testsupport::Desktop& desktop = tour.Desktop();
  tour.Step("settings dialog with 4 cards, walked with >>");
  testsupport::InstalledMachine machine(4);
  auto manager = tour.StartManager();
  desktop.ClickAt(tour.OpenControlWindow(), 28, 55);  // "Einstellungen"
  // At the top, so that the lower cards' ">>" stay on the screen.
  desktop.Xdo({"windowmove", "--sync", tour.Window(CardDialog(1)), "0", "0"});
  Tour::Settle(400ms);
  tour.WindowShot(CardDialog(1), "settings-card1");
  for (int card = 1; card <= 3; ++card) {
    desktop.ClickAt(tour.Window(CardDialog(card)), 41, 496);  // ">>" at the bottom left
    tour.Window(CardDialog(card + 1));
  }
  Tour::Settle(400ms);
  tour.Shot("settings-chain");
  tour.StopManager(std::move(manager));
}

}  // namespace demo
