// The manager from its tray icon: the control window, its system menu, the About box, maximising
// and minimising, the tray menu's Open and Exit; then the uninstaller's boxes.
#include <iostream>

#include "demo/tour.h"
#include "testsupport/installed_machine.h"

using namespace std::chrono_literals;

namespace demo {

namespace {

// The manager's tray menu or its control window's system menu, once it shows.
void WaitForMenu(const Tour& tour, const testsupport::Process& manager) {
  tour.Expect([&] { return !tour.Desktop().PopupMenu(manager.Pid(), kControlWindow).empty(); }, "a menu");
}

// Ends with the tray menu still open on purpose: the first keys of TrayMenuTour go to that menu,
// so nothing may close it in between.
void ControlWindowTour(Tour& tour, const testsupport::Process& manager) {
  const testsupport::Desktop& desktop = tour.Desktop();
  tour.Step("double-click on the tray icon: the control window");
  std::string control = tour.OpenControlWindow();
  Tour::Settle();
  tour.Shot("02-control-window");
  tour.WindowShot(kControlWindow, "control-window");

  tour.Step("Alt+Space on the control window: its system menu");
  desktop.Press(control, {"alt+space"});
  WaitForMenu(tour, manager);
  Tour::Settle();
  tour.Shot("03-system-menu");
  desktop.Keys({"Escape"});
  // The next step opens the same system menu, so this one must be gone first or it could be taken
  // for the new one.
  tour.Expect([&] { return desktop.PopupMenu(manager.Pid(), kControlWindow).empty(); }, "the menu to close");

  tour.Step("Info... from the system menu: the About box");
  // Up in a freshly opened menu wraps to its last entry, and Return chooses it. Success is judged
  // by the box appearing, not by the keys having been sent.
  if (!desktop.ChooseFromSystemMenu(control, {"Up", "Return"}, [&] { return desktop.Shown("Info"); })) {
    throw TourFailed("no About box from the system menu");
  }
  Tour::Settle();
  tour.Shot("04-about-box");
  tour.WindowShot("Info", "about-box");
  if (!desktop.Answer("Info", "Return")) throw TourFailed("the About box stays");

  tour.Step("Maximieren from the system menu: the control window in the screen's corner");
  // Taken before the menu is used, since the wait below compares against it: a change of position
  // or size counts as maximised.
  const testsupport::Rect before = desktop.Geometry(control);
  if (!desktop.ChooseFromSystemMenu(control, {"x"}, [&] { return !(desktop.Geometry(control) == before); })) {
    throw TourFailed("the control window did not move");
  }
  Tour::Settle(800ms);
  tour.Shot("05-maximised");

  tour.Step("Minimieren from the system menu, then a double-click on the tray icon brings it back");
  if (!desktop.ChooseFromSystemMenu(control, {"n"}, [&] { return !desktop.Shown(kControlWindow); })) {
    throw TourFailed("the control window stays");
  }
  tour.Shot("06-minimised");
  control = tour.OpenControlWindow();

  tour.Step("right-click on the tray icon: Open / Exit");
  // Closing the window leaves the manager running with its icon, which the right-click below
  // needs.
  desktop.Press(control, {"alt+F4"});
  tour.Gone(kControlWindow);
  const auto icon = desktop.TrayIconCentre();
  if (!icon) throw TourFailed("no tray icon");
  // Button 3 is the right mouse button in X11. The icon is checked first because its position is
  // an optional value.
  desktop.Click(*icon, "3");
  WaitForMenu(tour, manager);
  Tour::Settle();
  tour.Shot("07-tray-menu");
}

void TrayMenuTour(Tour& tour, testsupport::Process& manager) {
  const testsupport::Desktop& desktop = tour.Desktop();
  tour.Step("Open from the tray menu: the control window, the manager running on");
  // Answers the menu left open by ControlWindowTour: Down reaches the first entry, Open. Further
  // below, Up wraps to the last one, Exit.
  desktop.Keys({"Down", "Return"});
  tour.Window(kControlWindow);
  Tour::Settle(500ms);
  // Checked after the pause, so that a manager which opens the window and then ends is noticed
  // too.
  if (!manager.Running()) throw TourFailed("tarnmgr ended");

  tour.Step("Exit from the tray menu");
  const auto icon = desktop.TrayIconCentre();
  if (!icon) throw TourFailed("no tray icon");
  desktop.Click(*icon, "3");
  WaitForMenu(tour, manager);
  desktop.Keys({"Up", "Return"});
  // Exit has to end the process without a signal, so StopManager is not used. The icon is awaited
  // separately, as the tray may drop it later than the process ends.
  tour.Expect([&] { return !manager.Running(); }, "tarnmgr to end");
  tour.Expect([&] { return !desktop.TrayIconCentre(); }, "the tray to empty");
  tour.Shot("08-after-exit");
}

void UninstallerTour(Tour& tour) {
  const testsupport::Desktop& desktop = tour.Desktop();
  tour.Step("the uninstaller: question, progress, restart question");
  testsupport::Process uninstaller(testsupport::ProgramPath("tarnuninst"), {}, desktop.Env());
  tour.Window("Warning");
  // Each box is photographed before it is answered, because the answer closes it.
  tour.Shot("09-uninstall-question");
  tour.WindowShot("Warning", "uninstall-question");
  if (!desktop.Answer("Warning", "y")) throw TourFailed("the question stays");
  tour.Window("Info");
  Tour::Settle();
  tour.Shot("10-uninstall-done");
  if (!desktop.Answer("Info", "n")) throw TourFailed("the restart question stays");
  tour.Expect([&] { return !uninstaller.Running(); }, "tarnuninst to end");
  // Run directly because nonzero codes are answers here: 0 prints "complete", 3 "absent" and
  // others "partial". The result is only reported and does not fail the step.
  const int status = testsupport::RunProgram("tarn-setup", {"status"}).exitCode;
  std::cout << "  installation after the uninstaller: "
            << (status == 0   ? "complete"
                : status == 3 ? "absent"
                              : "partial")
            << std::endl;
}

}  // namespace

void TrayAndUninstallerTour(Tour& tour) {
  tour.Step("installing the simulated card (2 cards)");
  // Outlives the manager declared below it, and serves all three parts: TrayMenuTour ends the
  // manager before UninstallerTour removes the installation.
  testsupport::InstalledMachine machine(2);
  std::cout << "  machine root " << machine.root().path().string() << std::endl;

  tour.Step("starting tarnmgr: its icon in the taskbar's notification area");
  auto manager = tour.StartManager();
  tour.Expect([&] { return tour.Desktop().TrayIconCentre().has_value(); }, "the tray icon");
  tour.Shot("01-tray-icon");
  ControlWindowTour(tour, *manager);
  TrayMenuTour(tour, *manager);
  UninstallerTour(tour);
}

}  // namespace demo
