// The configuration handshake of the driver module, through a real rundll child and real blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "platform/shell/shell.h"
#include "platform/wow32/wow32.h"
#include "testsupport/installed_machine.h"

namespace {

// Sends configuration words to the driver module through a rundll child and checks the flag, the
// data block and the exit code it leaves. RunConfig places the request in a global block, passes
// the addresses of block and flag as hexadecimal text, waits for the child and copies the results
// back. Because each call is a new process, whatever one call sets and a later one reads must have
// been kept outside the child. The last test goes to rundll directly and looks at its error text.
struct ConfigRun {
  bool flagSet = false;
  std::vector<BYTE> block;
  DWORD exitCode = 0;
};

// Pads to eight upper-case digits, so 0x1A2B becomes "00001A2B"; with the terminator that fits
// easily in the 16 bytes.
std::string Hex8(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

// Runs "rundll.exe tarndrv.DRV,DriverConfig WORD $DATA #FLAG" with the given request block.
ConfigRun RunConfig(const std::string& word, std::vector<BYTE> request, const std::string& dataOverride = "") {
  // The flag starts at zero, so a non-zero value after the run was put there by the child.
  const DWORD flag = WOWGlobalAllocLock16(GMEM_ZEROINIT, 4, nullptr);
  const DWORD data = WOWGlobalAllocLock16(GMEM_ZEROINIT, static_cast<DWORD>(request.size()), nullptr);
  auto* dataPtr = static_cast<BYTE*>(WOWGetVDMPointer(data, static_cast<DWORD>(request.size()), 1));
  std::memcpy(dataPtr, request.data(), request.size());
  // An override replaces just the address text. The real block is still allocated and filled, so a
  // test can check that it was left alone.
  const std::string params = "tarndrv.DRV,DriverConfig " + word + " " +
                             (dataOverride.empty() ? "$" + Hex8(data) : dataOverride) + " #" + Hex8(flag);
  SHELLEXECUTEINFOA info;
  // Keeps the process handle in info.hProcess, which the wait and the exit code need; it must be
  // closed here afterwards.
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "rundll.exe";
  info.lpParameters = params.c_str();
  info.lpDirectory = "";
  ConfigRun run;
  EXPECT_TRUE(ShellExecuteExA(&info));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 15000), WAIT_OBJECT_0);
  GetExitCodeProcess(info.hProcess, &run.exitCode);
  CloseHandle(info.hProcess);
  run.flagSet = *static_cast<DWORD*>(WOWGetVDMPointer(flag, 4, 1)) != 0;
  // Copied before the block is freed, since dataPtr points into it.
  run.block.assign(dataPtr, dataPtr + request.size());
  WOWGlobalUnlockFree16(data);
  WOWGlobalUnlockFree16(flag);
  return run;
}

// Reads five 32-bit signed values, so the run's block must hold at least 20 bytes.
std::vector<std::int32_t> States(const ConfigRun& run) {
  std::vector<std::int32_t> s(5);
  std::memcpy(s.data(), run.block.data(), 20);
  return s;
}

TEST(DriverConfig, GetstatesReportsTheHardwareAndWhatTarnctlSet) {
  testsupport::InstalledMachine machine(2);
  // The 0xEE filling makes a value that was not written stand out: it would read as -286331154.
  const auto first = RunConfig("getstates", std::vector<BYTE>(20, 0xEE));
  EXPECT_TRUE(first.flagSet);
  EXPECT_EQ(States(first), (std::vector<std::int32_t>{1, 1, 1, 0, 0}));
  ASSERT_EQ(machine.Tarnctl({"states", "1", "-30", "1", "0", "-25"}).exitCode, 0);
  EXPECT_EQ(States(RunConfig("getstates", std::vector<BYTE>(20))), (std::vector<std::int32_t>{1, -30, 1, 0, -25}));
}

TEST(DriverConfig, ConfigurationRoundTripsByteForByte) {
  testsupport::InstalledMachine machine(2);
  auto config = RunConfig("getconfig", std::vector<BYTE>(880));
  ASSERT_TRUE(config.flagSet);
  std::vector<BYTE> changed = config.block;
  // Gives 3, 10, 17 and so on, wrapping at 256 (byte 37 is 262, stored as 6), so neighbouring
  // bytes differ and a shift by one shows.
  for (size_t i = 0; i < changed.size(); ++i) changed[i] = static_cast<BYTE>(i * 7 + 3);
  const auto set = RunConfig("setconfig", changed);
  EXPECT_TRUE(set.flagSet);
  EXPECT_EQ(RunConfig("getconfig", std::vector<BYTE>(880)).block, changed);
  const auto reconfigurable = RunConfig("reconfigurable", std::vector<BYTE>(4));
  EXPECT_TRUE(reconfigurable.flagSet);
  EXPECT_NE(*reinterpret_cast<const std::int32_t*>(reconfigurable.block.data()), 0);
  EXPECT_TRUE(RunConfig("setconfig_onthefly", std::vector<BYTE>(144)).flagSet);
}

// Covers an unknown word, a word in the wrong case, a null address, bad digits and a missing "$".
// The exit code stays 0, so the flag is what tells a caller that the request was refused.
TEST(DriverConfig, UnknownWordsAndAddressesTouchNothing) {
  testsupport::InstalledMachine machine(1);
  const std::vector<BYTE> untouched(20, 0x5A);
  struct Case {
    const char* word;
    const char* data;
  } cases[] = {{"getstatus", ""}, {"GETSTATES", ""}, {"getstates", "$00000000"}, {"getstates", "$XYZ"},
               {"getstates", "00870000"}};
  for (const auto& c : cases) {
    const auto run = RunConfig(c.word, untouched, c.data);
    EXPECT_FALSE(run.flagSet) << c.word << " " << c.data;
    EXPECT_EQ(run.block, untouched) << c.word << " " << c.data;
    EXPECT_EQ(run.exitCode, 0u);
  }
}

TEST(DriverConfig, WithoutTheCardServiceGetstatesAnswersNotLoaded) {
  testsupport::InstalledMachine machine(1);
  ASSERT_EQ(machine.Tarnctl({"stop"}).exitCode, 0);
  ASSERT_TRUE(DeleteFileA(machine::SystemDir() / "Tarndrv.VXD"));
  const auto states = RunConfig("getstates", std::vector<BYTE>(20, 0x11));
  EXPECT_TRUE(states.flagSet);
  EXPECT_EQ(States(states)[0], -17);
  const std::vector<BYTE> config(880, 0x22);
  const auto get = RunConfig("getconfig", config);
  EXPECT_TRUE(get.flagSet);
  // Here the flag is set although the block keeps its 0x22 bytes: a set flag alone does not mean
  // that data was written.
  EXPECT_EQ(get.block, config);
}

TEST(Rundll, MissingModuleOrEntryFailsWithAMessage) {
  testsupport::InstalledMachine machine(1);
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {{{"nosuch.DRV,DriverConfig", "getstates"}, "not found"},
               {{"tarndrv.DRV,NoSuchEntry"}, "has no entry"},
               {{"tarndrv.DRV"}, "expected MODULE,ENTRY"},
               {{"../tarndrv.DRV,DriverConfig"}, "system directory"}};
  for (const auto& c : cases) {
    const auto r = testsupport::RunProgram("rundll", c.args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
