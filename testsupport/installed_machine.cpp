/*
 * Installs a simulated machine with tarn-setup, then writes its hardware settings, throwing if the
 * install fails or a line has no '='.
 */
#include "testsupport/installed_machine.h"

#include <stdexcept>

#include "platform/profile/profile.h"

namespace testsupport {

InstalledMachine::InstalledMachine(int cards, const std::vector<std::string>& hardware) {
  const auto r = RunProgram("tarn-setup", {"install", "--cards", std::to_string(cards)});
  if (r.exitCode != 0) throw std::runtime_error("tarn-setup install failed: " + r.err);
  for (const auto& line : hardware) {
    // Splits at the first '=': "A=B=C" sets A to "B=C".
    const auto eq = line.find('=');
    if (eq == std::string::npos) throw std::invalid_argument("hardware line without '=': " + line);
    WritePrivateProfileStringA("Hardware", line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(),
                               "\\hardware.ini");
  }
}

// The body runs before root_ is destroyed, so tarnctl runs while the root object still lives.
InstalledMachine::~InstalledMachine() { Tarnctl({"stop"}); }

ChildResult InstalledMachine::Tarnctl(const std::vector<std::string>& args) const {
  return RunProgram("tarnctl", args);
}

}  // namespace testsupport
