// The pictures rendered offscreen by the manager's tests (meters and faders, the About box, the
// settings pages and MIDI views), copied beside the desktop's.
#include <stdlib.h>

#include <filesystem>
#include <regex>

#include "demo/tour.h"
#include "platform/files/machine.h"
#include "testsupport/child.h"

namespace fs = std::filesystem;

namespace demo {

void RenderedPictures(Tour& tour) {
  tour.Step("meters and faders, About box, settings pages and MIDI views rendered offscreen");
  // Where the rendering tests write (beside the build's bin folder).
  const fs::path rendered = machine::ProgramDir().parent_path() / "screenshots";
  if (fs::exists(rendered)) {
    for (const auto& entry : fs::directory_iterator(rendered)) {
      if (entry.path().extension() == ".png") fs::remove(entry.path());
    }
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const testsupport::ChildResult run =
      testsupport::RunProgram("manager_tests", {"--gtest_filter=ControlsTest.Renders*:SettingsScreenshot.*"}, 300000);
  if (run.exitCode != 0) throw TourFailed("the rendering tests failed:\n" + run.out + run.err);
  if (!std::regex_search(run.out, std::regex(R"(\[  PASSED  \] [1-9][0-9]* test)"))) {
    throw TourFailed("no rendering test ran");
  }
  for (const char* picture : {"about", "meters_and_faders", "settings-audio", "settings-midi-by-command",
                              "settings-midi-by-channel", "settings-midi-matrix"}) {
    const std::string name = picture;
    fs::copy_file(rendered / (name + ".png"), tour.Out() / ("rendered-" + name + ".png"),
                  fs::copy_options::overwrite_existing);
  }
}

}  // namespace demo
