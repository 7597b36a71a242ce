/*
 * Tests the request channel to the driver from both ends. The FakeRundll tests point TARN_BIN_DIR
 * at a folder with a scripted rundll, which records its arguments and process id and then exits or
 * hangs; from these the tests check the command line, the outcome, the caller's buffer and the
 * lifetime of the two memory blocks named in the arguments. The ConfigChannel tests use a real
 * machine root, and those that need the card call Install first.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "manager/driverlink/ConfigChannel.h"
#include "manager/tests/card_machine.h"
#include "platform/wow32/wow32.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// The program folder holds only a stand-in "rundll" script (or nothing), so that the tests see
// exactly what the channel starts and can make it die or hang.
class FakeRundll : public ::testing::Test {
 protected:
  FakeRundll() : bin_(root_.path() / "bin") {
    fs::create_directories(bin_);
    // Remembered before it is overwritten; the optional keeps "was not set" apart from "was set to
    // nothing", so the destructor can restore either.
    if (const char* old = std::getenv("TARN_BIN_DIR")) oldBin_ = old;
    setenv("TARN_BIN_DIR", bin_.c_str(), 1);
  }
  ~FakeRundll() override {
    if (pid_ > 0) kill(pid_, SIGKILL);  // a hanging stand-in that the test did not end
    if (oldBin_) {
      setenv("TARN_BIN_DIR", oldBin_->c_str(), 1);
    } else {
      unsetenv("TARN_BIN_DIR");
    }
  }

  // The script records its arguments (one a line) and its process id, then runs tail.
  void WriteRundll(const std::string& tail) {
    // With "$@" in quotes each argument stays whole on its own line, even if it holds spaces. $$
    // is the shell's own process id.
    const fs::path script = bin_ / "rundll";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << ArgsFile().string() << "'\necho $$ > '"
                          << (root_.path() / "pid").string() << "'\n" << tail << "\n";
    // A newly written file is not executable, and the script has to be started as a program.
    fs::permissions(script, fs::perms::owner_all);
  }
  fs::path ArgsFile() const { return root_.path() / "args"; }
  std::vector<std::string> RecordedArgs() const {
    std::vector<std::string> lines;
    std::ifstream in(ArgsFile());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Reads into the member so that the destructor can kill the process. While the file is missing
  // or still empty pid_ keeps its value, 0 at first, so a test can poll until it is positive.
  pid_t RecordedPid() {
    std::ifstream in(root_.path() / "pid");
    in >> pid_;
    return pid_;
  }

  // Declared before bin_, whose initializer already uses its path.
  testsupport::TempMachineRoot root_;
  fs::path bin_;
  std::optional<std::string> oldBin_;
  pid_t pid_ = 0;
};

// Gives 3, 10, 17 and so on, wrapping after 255 to 6. Neighbouring bytes differ, so a cleared,
// shifted or partly written buffer no longer compares equal.
std::vector<unsigned char> Pattern(std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
  return bytes;
}

// Drops the leading '$' or '#' and reads the rest as hexadecimal: "$00870000" gives 0x00870000.
DWORD AddressOf(const std::string& arg) { return static_cast<DWORD>(std::stoul(arg.substr(1), nullptr, 16)); }

TEST(ConfigChannelCommandLine, AddressesAreEightUpperCaseHexDigits) {
  EXPECT_EQ(DriverConfigParameters("getstates", 0x00870000, 0x1A2B0000),
            "tarndrv.DRV,DriverConfig getstates $00870000 #1A2B0000");
  EXPECT_EQ(DriverConfigParameters("setconfig_onthefly", 0xFFFF0000, 0x0000000F),
            "tarndrv.DRV,DriverConfig setconfig_onthefly $FFFF0000 #0000000F");
}

TEST_F(FakeRundll, ARundllThatEndsWithoutTheFlagFailsAtOnceWithTheBufferUnchanged) {
  WriteRundll("exit 0");
  auto buffer = Pattern(880);
  const auto sent = buffer;
  const auto start = Clock::now();
  EXPECT_EQ(ConfigRequestWithin(CFG_GETCONFIG, buffer.data(), 880), ConfigOutcome::NotRun);
  // The script exits at once, so a request that noticed only a time limit would take longer than
  // it should.
  EXPECT_LT(Clock::now() - start, milliseconds(1000));
  EXPECT_EQ(buffer, sent);

  const auto args = RecordedArgs();
  // An assertion that ends the test, because the lines below index all four arguments.
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[0], "tarndrv.DRV,DriverConfig");
  EXPECT_EQ(args[1], "getconfig");
  const std::regex data("\\$[0-9A-F]{8}"), flag("#[0-9A-F]{8}");
  EXPECT_TRUE(std::regex_match(args[2], data)) << args[2];
  EXPECT_TRUE(std::regex_match(args[3], flag)) << args[3];
  // Both blocks are gone once the request has returned.
  EXPECT_EQ(WOWGetVDMPointer(AddressOf(args[2]), 1, 1), nullptr);
  // A null pointer for even one byte means that the address no longer belongs to an allocated
  // block.
  EXPECT_EQ(WOWGetVDMPointer(AddressOf(args[3]), 1, 1), nullptr);
}

TEST_F(FakeRundll, NothingIsStartedForAnUnknownCodeOrWithoutRundll) {
  struct Case {
    const char* what;
    bool withRundll;
    int code;
  } cases[] = {{"code 16390", true, 16390}, {"code 16384", true, 16384}, {"no rundll", false, CFG_GETCONFIG}};
  for (const auto& c : cases) {
    // Both files go before each case, so a script or a record left by the previous case cannot
    // decide this one.
    fs::remove(bin_ / "rundll");
    fs::remove(ArgsFile());
    if (c.withRundll) WriteRundll("exit 0");
    auto buffer = Pattern(880);
    const auto sent = buffer;
    EXPECT_FALSE(ConfigRequest(c.code, buffer.data(), 880)) << c.what;
    EXPECT_EQ(buffer, sent) << c.what;
    // The script's first act is to write this file, so its absence shows that the script did not
    // run.
    EXPECT_FALSE(fs::exists(ArgsFile())) << c.what;
  }
}

TEST_F(FakeRundll, AHangingRundllFailsAtTheLimitAndKeepsItsBlocksUntilItEnds) {
  // exec replaces the shell with sleep under the same process id, so the recorded id is that of
  // the process that hangs.
  WriteRundll("exec sleep 30");
  auto buffer = Pattern(20);
  const auto sent = buffer;
  const auto start = Clock::now();
  EXPECT_EQ(ConfigRequestWithin(CFG_GETSTATES, buffer.data(), 20, milliseconds(300)), ConfigOutcome::TimedOut);
  // Taken before the wait for the process id, so that the polling does not count towards the
  // request's time.
  const auto waited = Clock::now() - start;
  // The request may give up before the script has written its id. The test needs a real one, since
  // it later passes it to kill.
  ASSERT_TRUE(testsupport::WaitFor([&] { return RecordedPid() > 0; }));
  const pid_t hanging = pid_;
  EXPECT_GE(waited, milliseconds(300));
  EXPECT_LT(waited, milliseconds(2000));
  EXPECT_EQ(buffer, sent);

  // The driver could still write them: both blocks stay while the process runs.
  const auto args = RecordedArgs();
  ASSERT_EQ(args.size(), 4u);
  const DWORD data = AddressOf(args[2]), flag = AddressOf(args[3]);
  EXPECT_NE(WOWGetVDMPointer(data, 20, 1), nullptr);
  EXPECT_NE(WOWGetVDMPointer(flag, 4, 1), nullptr);
  // An unknown code starts nothing, which makes it a plain second request: it must leave the
  // blocks of the running process alone.
  EXPECT_FALSE(ConfigRequest(16390, buffer.data(), 20));
  EXPECT_NE(WOWGetVDMPointer(data, 20, 1), nullptr);

  // Once it has ended, the next request releases them.
  ASSERT_EQ(kill(hanging, SIGKILL), 0);
  // The process is gone and its id may be given to another, so the destructor must not signal it.
  pid_ = 0;
  // Repeats the request because the killed process may not yet be seen as ended at the first one.
  // Both blocks must be released.
  EXPECT_TRUE(testsupport::WaitFor([&] {
    ConfigRequest(16390, buffer.data(), 20);
    return WOWGetVDMPointer(data, 20, 1) == nullptr && WOWGetVDMPointer(flag, 4, 1) == nullptr;
  }));
}

using ConfigChannel = mgrtest::CardMachine;

TEST_F(ConfigChannel, GetstatesAnswersThroughRundllAndTheDriver) {
  Install(2);
  struct Case {
    std::vector<std::string> states;  // empty: as the hardware came up
    StateArray expected;
  } cases[] = {
      {{}, {1, {1, 1, 0, 0}}},
      {{"-3", "1", "0", "0", "0"}, {-3, {1, 0, 0, 0}}},
      {{"1", "-30", "1", "0", "-25"}, {1, {-30, 1, 0, -25}}},
  };
  for (const auto& c : cases) {
    // The first case sends no states and so has to run before the others change them: with two
    // cards installed, slots 1 and 2 answer 1 and the empty slots 0.
    if (!c.states.empty()) {
      std::vector<std::string> args{"states"};
      // The first number is the driver's state, the other four are the card slots in order.
      args.insert(args.end(), c.states.begin(), c.states.end());
      Tarnctl(args);
    }
    StateArray states{};
    ASSERT_TRUE(ConfigRequest(CFG_GETSTATES, &states, sizeof states));
    EXPECT_EQ(states.DriverState, c.expected.DriverState);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(states.CardStates[i], c.expected.CardStates[i]) << i;
  }
}

TEST_F(ConfigChannel, WithoutTheDriverModuleTheRequestFailsAndTheBufferStays) {
  // No installation: rundll finds no module and ends without the flag.
  auto buffer = Pattern(880);
  const auto sent = buffer;
  const auto start = Clock::now();
  EXPECT_FALSE(ConfigRequest(CFG_GETCONFIG, buffer.data(), 880));
  EXPECT_LT(Clock::now() - start, milliseconds(2000));
  EXPECT_EQ(buffer, sent);
}

// The hanging test above asks for the states with 20 bytes; here the block has only 16. The
// request must fail and leave the 0xAB filling as it was.
TEST_F(ConfigChannel, ARequestWhoseBlockIsTooSmallForItsWordFails) {
  Install(1);
  std::vector<unsigned char> buffer(16, 0xAB);
  EXPECT_FALSE(ConfigRequest(CFG_GETSTATES, buffer.data(), 16));
  EXPECT_EQ(buffer, std::vector<unsigned char>(16, 0xAB));
}

}  // namespace
