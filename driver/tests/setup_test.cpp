// tarn-setup on a machine where something of the wrong kind stands in the way of the installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace tarn::test {
namespace {

namespace fs = std::filesystem;

TEST(TarnSetup, AFileWhereAFolderMustBeStopsTheInstallationBeforeItBegins) {
  for (const char* folder : {"windows", "windows/system", "windows/inf", "windows/inf/other"}) {
    SCOPED_TRACE(folder);
    testsupport::TempMachineRoot root;
    const fs::path blocker = root.path() / folder;
    fs::create_directories(blocker.parent_path());
    std::ofstream(blocker) << "in the way";
    const auto install = testsupport::RunProgram("tarn-setup", {"install"});
    EXPECT_EQ(install.exitCode, 1);
    EXPECT_NE(install.err.find(blocker.string()), std::string::npos) << install.err;
    EXPECT_NE(install.err.find("nothing was installed"), std::string::npos) << install.err;
    EXPECT_EQ(testsupport::RunProgram("tarn-setup", {"status"}).exitCode, 3);  // all absent
    EXPECT_FALSE(fs::exists(root.path() / "hardware.ini"));
    EXPECT_TRUE(fs::is_regular_file(blocker));
  }
}

// A folder where a file belongs reads as installed, yet the card cannot use it: the status names
// it, and an installation over it is refused before it lays anything down.
TEST(TarnSetup, AFolderWhereAFileBelongsIsNamedByStatusAndRefusedByInstall) {
  struct Case {
    const char* file;
    const char* statusLine;  // null: not an item of the status list
  } cases[] = {
      {"windows/system/Tarndrv.VXD", "blocked {root}/windows/system/Tarndrv.VXD\n"},
      {"windows/system.ini", "blocked system.ini [Tarndrv] Version\n"},
      {"hardware.ini", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    testsupport::TempMachineRoot root;
    ASSERT_EQ(testsupport::RunProgram("tarn-setup", {"install"}).exitCode, 0);
    const fs::path blocker = root.path() / c.file;
    fs::remove(blocker);
    fs::create_directory(blocker);
    const std::string says = blocker.string() + " is a folder, where the installation needs a file";

    const auto status = testsupport::RunProgram("tarn-setup", {"status"});
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_NE(status.err.find(says), std::string::npos) << status.err;
    if (c.statusLine) {
      std::string line = c.statusLine;
      if (const auto at = line.find("{root}"); at != std::string::npos) line.replace(at, 6, root.path().string());
      EXPECT_NE(status.out.find(line), std::string::npos) << status.out;
    }

    fs::remove(root.path() / "windows" / "system" / "Tarndrv.bit");
    const auto install = testsupport::RunProgram("tarn-setup", {"install"});
    EXPECT_EQ(install.exitCode, 1);
    EXPECT_NE(install.err.find(says), std::string::npos) << install.err;
    EXPECT_NE(install.err.find("nothing was installed"), std::string::npos) << install.err;
    EXPECT_FALSE(fs::exists(root.path() / "windows" / "system" / "Tarndrv.bit"));
    EXPECT_TRUE(fs::is_directory(blocker));
  }
}

}  // namespace
}  // namespace tarn::test
