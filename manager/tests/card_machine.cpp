/*
 * Installs the simulated card into a test's own machine root by running tarn-setup, then drives it
 * and reads it back through tarnctl, each as a child program. The driver list and the device map
 * live in this process and outlast a test, so both constructor and destructor reset them. Install
 * has to run before anything that needs the driver, and only a setup that succeeded makes the
 * destructor stop the service. StoredRecord takes its text from Tarnctl, while CardServicePid
 * finds the service by searching /proc.
 */
#include "manager/tests/card_machine.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>

#include "manager/driverlink/DeviceMap.h"
#include "platform/files/machine.h"
#include "platform/profile/profile.h"
#include "platform/winmm/wave.h"
#include "testsupport/child.h"

namespace mgrtest {

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

// Pairs count from 0 and channels from 1: pair 0 gives "1-2", pair 3 gives "7-8".
std::string PairArg(int pair) { return std::to_string(2 * pair + 1) + "-" + std::to_string(2 * pair + 2); }

std::string HexArg(DWORD value) {
  char text[16];
  // Padded to eight digits, so 0x1F becomes "0x0000001F"; ten characters and the terminator fit
  // the 16.
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

CardMachine::CardMachine() {
  winmm::ResetDrivers();
  deviceMap.Clear();
}

CardMachine::~CardMachine() {
  winmm::ResetDrivers();
  deviceMap.Clear();
  // Members are destroyed after this body, so the machine root still exists while tarnctl runs.
  if (installed_) testsupport::RunProgram("tarnctl", {"stop"});
}

void CardMachine::Install(int cards, const std::vector<std::string>& hardware) {
  const auto setup = testsupport::RunProgram("tarn-setup", {"install", "--cards", std::to_string(cards)});
  ASSERT_EQ(setup.exitCode, 0) << setup.err;
  // Set before the settings are written: if one of the assertions below ends Install early, the
  // destructor still stops the service.
  installed_ = true;
  // An earlier installation on this machine keeps its hardware.ini: the card count is set anew.
  std::vector<std::string> lines{"Cards=" + std::to_string(cards)};
  lines.insert(lines.end(), hardware.begin(), hardware.end());
  for (const auto& line : lines) {
    // Splits at the first '=' only, so a value may itself contain one.
    const auto equals = line.find('=');
    ASSERT_NE(equals, std::string::npos) << line;
    ASSERT_TRUE(WritePrivateProfileStringA("Hardware", line.substr(0, equals).c_str(),
                                           line.substr(equals + 1).c_str(), "\\hardware.ini"));
  }
}

std::string CardMachine::Tarnctl(const std::vector<std::string>& args) {
  const auto result = testsupport::RunProgram("tarnctl", args);
  EXPECT_EQ(result.exitCode, 0) << "tarnctl " << (args.empty() ? "" : args[0]) << ": " << result.err;
  return Trimmed(result.out);
}

std::string CardMachine::StoredRecord(int card) {
  const std::string shown = Tarnctl({"config", "show", std::to_string(card)});
  const auto at = shown.find("bytes ");
  // Skips the six characters of "bytes "; output without that word gives an empty record.
  return at == std::string::npos ? std::string() : Trimmed(shown.substr(at + 6));
}

// The service runs from this machine's system directory, so its program names the machine.
pid_t CardMachine::CardServicePid() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The exe links in /proc hold resolved paths, so the system directory is resolved too; otherwise
  // a symbolic link on the way to it would prevent a match.
  const fs::path system = fs::canonical(machine::SystemDir(), ec);
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    // Only directories named by digits alone are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code linkError;
    const fs::path program = fs::read_symlink(entry.path() / "exe", linkError);
    // A process that has just ended or may not be inspected gives an error here and is passed
    // over.
    if (!linkError && program.parent_path() == system &&
        strcasecmp(program.filename().c_str(), "Tarndrv.VXD") == 0) {
      return static_cast<pid_t>(std::stol(name));
    }
  }
  return -1;
}

}  // namespace mgrtest
