// A fresh machine root with the simulated card installed (tarn-setup install), whose card service
// is stopped when the test ends.
#pragma once
#include <string>
#include <vector>

#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace testsupport {

class InstalledMachine {
 public:
  // Lines "Key=Value" set in hardware.ini's [Hardware] section (e.g. "ForeignDevice=2").
  explicit InstalledMachine(int cards = 2, const std::vector<std::string>& hardware = {});
  ~InstalledMachine();

  const TempMachineRoot& root() const { return root_; }
  // Runs tarnctl on this machine.
  ChildResult Tarnctl(const std::vector<std::string>& args) const;

 private:
  TempMachineRoot root_;
};

}  // namespace testsupport
