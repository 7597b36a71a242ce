// The progress window as it looks while the removal runs, taken when its message boxes come up,
// against its reference pictures, with every caption fitting its control.
#include <gtest/gtest.h>

#include "forms/render.h"
#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "testsupport/forms/reference_image.h"
#include "uninstaller/mainf.h"
#include "uninstaller/program.h"
#include "uninstaller/tests/machine_helpers.h"
#include "uninstaller/tests/uninstaller_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST_F(UninstallerTest, ProgressWindowIsRenderedAtEachMessageBox) {
  uninsttest::WriteFile(machine::SystemDir() / "Tarndrv.bit");
  FileInUse bitstream(machine::SystemDir() / "Tarndrv.bit");

  std::vector<std::string> pictures;
  const MessageBoxPeer recorder = SetMessageBoxPeer([&](const MessageBoxRequest& box) {
    if (frmMain != nullptr) {
      pictures.push_back("uninstaller-progress-" + std::to_string(frmMain->ProgressBar->Position()));
      testsupport::ExpectLooksAsReference(frmMain, pictures.back());
      EXPECT_EQ(ClippedCaptions(frmMain), std::vector<std::string>{}) << "captions fit their controls";
    }
    return box.caption == "Warning" ? IDYES : IDNO;
  });
  RunUninstaller(TarnBuild());
  SetMessageBoxPeer(recorder);

  EXPECT_EQ(pictures.size(), 2u);  // the note on the bitstream, the restart question
}

}  // namespace
