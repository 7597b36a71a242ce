// tarnreg and the machine it works on: the root must exist, and output that cannot be written
// fails it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

TEST(TarnregMachine, AMissingRootFromTarnRootOrRootIsNamedAndNotMade) {
  testsupport::TempMachineRoot scratch;
  const fs::path typo = scratch.path() / "typo";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"export"}, {"query", "HKLM\\Software"}, {"delete", "HKCU\\Software\\Veltra"}}) {
    SCOPED_TRACE(args[0]);
    // With a missing folder in TARN_ROOT and no option, the error has to come from the variable;
    // once TARN_ROOT names the folder that exists, only --root can still lead to the missing one,
    // so the second run also shows that the option wins.
    setenv("TARN_ROOT", typo.c_str(), 1);
    const auto byVariable = testsupport::RunProgram("tarnreg", args);
    setenv("TARN_ROOT", scratch.path().c_str(), 1);
    std::vector<std::string> withOption{"--root", typo.string()};
    // The option goes before the command because main looks for --root in the first argument
    // alone.
    withOption.insert(withOption.end(), args.begin(), args.end());
    const auto byOption = testsupport::RunProgram("tarnreg", withOption);
    for (const auto& run : {byVariable, byOption}) {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.err, "tarnreg: machine root " + typo.string() + " does not exist\n");
      EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(typo));
  }
}

TEST(TarnregMachine, AnExportThatCannotBeWrittenFails) {
  testsupport::TempMachineRoot root;
  // /dev/full opens like any file but refuses what is written with ENOSPC, so the failure appears
  // only when output is flushed.
  const auto full = testsupport::RunProgramWritingTo("/dev/full", "tarnreg", {"export"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, "tarnreg: the output could not be written: No space left on device\n");
  const auto file = root.path() / "export.reg";
  const auto written = testsupport::RunProgramWritingTo(file, "tarnreg", {"export"});
  EXPECT_EQ(written.exitCode, 0) << written.err;
  // Even an empty registry exports its REGEDIT4 header, so the file cannot be empty.
  EXPECT_GT(fs::file_size(file), 0u);
}

}  // namespace
