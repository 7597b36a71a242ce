// The card's tools print their results: output that cannot be written fails the tool.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/machine.h"
#include "testsupport/child.h"
#include "testsupport/installed_machine.h"

namespace tarn::test {
namespace {

struct Case {
  const char* program;
  std::vector<std::string> args;
};

const Case kPrinting[] = {
    {"tarnctl", {"status"}},
    {"tarnctl", {"--json", "status"}},
    {"tarnctl", {"config", "show"}},
    {"tarn-setup", {"status"}},
    {"tarn-setup", {"install"}},
};

TEST(ToolOutput, AFullDiskFailsTheToolWhileAFileTakesTheOutput) {
  testsupport::InstalledMachine machine;
  for (const auto& c : kPrinting) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args.back());
    const auto full = testsupport::RunProgramWritingTo("/dev/full", c.program, c.args);
    EXPECT_EQ(full.exitCode, 1);
    // The reason is known when the last write failed; an earlier one leaves only the fact.
    EXPECT_EQ(full.err.rfind(std::string(c.program) + ": the output could not be written", 0), 0u) << full.err;

    const auto file = machine::Root() / "output.txt";
    const auto written = testsupport::RunProgramWritingTo(file, c.program, c.args);
    EXPECT_EQ(written.exitCode, 0) << written.err;
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_NE(text.str(), "");
  }
}

}  // namespace
}  // namespace tarn::test
