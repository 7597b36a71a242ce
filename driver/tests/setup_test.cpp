// tarn-setup on a machine where a file stands in the way of the installation.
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

}  // namespace
}  // namespace tarn::test
