// The machine root of the card's tools: a path that does not exist is named, never made into a
// machine; only tarn-setup install makes one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace tarn::test {
namespace {

namespace fs = std::filesystem;

// The root comes from --root DIR or from TARN_ROOT; either way the same rule holds.
TEST(RootOption, AMissingRootIsNamedAndNotMade) {
  testsupport::TempMachineRoot scratch;
  const fs::path typo = scratch.path() / "typo";
  const fs::path file = scratch.path() / "a-file";
  std::ofstream(file) << "x";
  struct Case {
    const char* program;
    std::vector<std::string> args;
    fs::path root;
    const char* message;
  } cases[] = {
      {"tarnctl", {"get", "1"}, typo, " does not exist"},
      {"tarnctl", {"status"}, typo, " does not exist"},
      {"tarnctl", {"stop"}, file, " is not a folder"},
      {"tarn-setup", {"status"}, typo, " does not exist"},
      {"tarn-setup", {"status"}, file, " is not a folder"},
  };
  for (const bool byOption : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.program) + (byOption ? " --root " : " TARN_ROOT=") + c.root.string());
      std::vector<std::string> args = c.args;
      if (byOption) {
        args.insert(args.end(), {"--root", c.root.string()});
      } else {
        setenv("TARN_ROOT", c.root.c_str(), 1);
      }
      const auto r = testsupport::RunProgram(c.program, args);
      setenv("TARN_ROOT", scratch.path().c_str(), 1);
      EXPECT_EQ(r.exitCode, 1) << r.err;
      EXPECT_NE(r.err.find("machine root " + c.root.string() + c.message), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(fs::exists(typo));
    }
  }
  setenv("TARN_ROOT", typo.c_str(), 1);
  const auto install = testsupport::RunProgram("tarn-setup", {"install"});
  setenv("TARN_ROOT", scratch.path().c_str(), 1);
  EXPECT_EQ(install.exitCode, 0) << install.err;
  EXPECT_TRUE(fs::exists(typo / "registry.db"));
  EXPECT_TRUE(fs::is_regular_file(typo / "windows" / "system" / "Tarndrv.VXD"));
}

}  // namespace
}  // namespace tarn::test
