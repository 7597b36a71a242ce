// make demo: a scripted tour of the manager and the uninstaller on a private desktop (a virtual
// display with IceWM, its win95 theme and its taskbar's notification area), on fresh machine
// roots. Screenshots of the screen and of every window go to the folder given (out/screenshots/).
// Any step that fails ends the demo with an error that names the step.
#include <iostream>

#include "demo/tour.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tarn-demo SCREENSHOT_FOLDER\n";
    return 2;
  }
  try {
    demo::Tour tour(argv[1]);
    try {
      demo::TrayAndUninstallerTour(tour);
      demo::MixersTour(tour);
      demo::SettingsTour(tour);
      demo::StoryTour(tour);
      demo::RenderedPictures(tour);
    } catch (const std::exception& e) {
      std::cerr << "demo: " << e.what() << "\ndemo: FAILED in step: " << tour.CurrentStep() << std::endl;
      return 1;
    }
    tour.Step("done: " + std::to_string(tour.ShotCount()) + " screenshots in out/screenshots/");
  } catch (const std::exception& e) {
    std::cerr << "demo: " << e.what() << "\ndemo: FAILED in step: starting the desktop" << std::endl;
    return 1;
  }
  return 0;
}
