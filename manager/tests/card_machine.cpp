#include "manager/tests/card_machine.h"

#include <cstdio>

#include "manager/driverlink/DeviceMap.h"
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

std::string PairArg(int pair) { return std::to_string(2 * pair + 1) + "-" + std::to_string(2 * pair + 2); }

std::string HexArg(DWORD value) {
  char text[16];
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
  if (installed_) testsupport::RunProgram("tarnctl", {"stop"});
}

void CardMachine::Install(int cards, const std::vector<std::string>& hardware) {
  const auto setup = testsupport::RunProgram("tarn-setup", {"install", "--cards", std::to_string(cards)});
  ASSERT_EQ(setup.exitCode, 0) << setup.err;
  installed_ = true;
  // An earlier installation on this machine keeps its hardware.ini: the card count is set anew.
  std::vector<std::string> lines{"Cards=" + std::to_string(cards)};
  lines.insert(lines.end(), hardware.begin(), hardware.end());
  for (const auto& line : lines) {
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
  return at == std::string::npos ? std::string() : Trimmed(shown.substr(at + 6));
}

}  // namespace mgrtest
