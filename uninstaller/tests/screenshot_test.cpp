// Pictures of the progress window while the removal runs, taken when its message boxes come up,
// with every caption fitting its control.
#include <gtest/gtest.h>

#include "forms/render.h"
#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "uninstaller/mainf.h"
#include "uninstaller/program.h"
#include "uninstaller/tests/machine_helpers.h"
#include "uninstaller/tests/uninstaller_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST_F(UninstallerTest, ProgressWindowIsRenderedAtEachMessageBox) {
  const fs::path dir = UNINSTALLER_SCREENSHOT_DIR;
  fs::create_directories(dir);
  uninsttest::WriteFile(machine::SystemDir() / "Tarndrv.bit");
  FileInUse bitstream(machine::SystemDir() / "Tarndrv.bit");

  std::vector<fs::path> pictures;
  const MessageBoxPeer recorder = SetMessageBoxPeer([&](const MessageBoxRequest& box) {
    if (frmMain != nullptr) {
      pictures.push_back(dir / ("progress-" + std::to_string(frmMain->ProgressBar->Position()) + ".png"));
      EXPECT_TRUE(RenderToPng(frmMain, pictures.back().string()));
      EXPECT_EQ(ClippedCaptions(frmMain), std::vector<std::string>{}) << "captions fit their controls";
    }
    return box.caption == "Warning" ? IDYES : IDNO;
  });
  RunUninstaller(TarnBuild());
  SetMessageBoxPeer(recorder);

  ASSERT_EQ(pictures.size(), 2u);  // the note on the bitstream, the restart question
  for (const auto& picture : pictures) EXPECT_GT(fs::file_size(picture), 0u) << picture;
}

}  // namespace
