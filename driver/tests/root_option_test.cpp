// --root of the card's tools: a path that does not exist is named, never made into a machine;
// only tarn-setup install makes one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace tarn::test {
namespace {

namespace fs = std::filesystem;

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
      {"tarnctl", {"stop"}, file, " is not a folder"},
      {"tarn-setup", {"status"}, typo, " does not exist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--root", c.root.string()});
    const auto r = testsupport::RunProgram(c.program, args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("machine root " + c.root.string() + c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(typo));
  }
  const auto install = testsupport::RunProgram("tarn-setup", {"install", "--root", typo.string()});
  EXPECT_EQ(install.exitCode, 0) << install.err;
  EXPECT_TRUE(fs::exists(typo / "registry.db"));
}

}  // namespace
}  // namespace tarn::test
