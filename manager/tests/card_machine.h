// A machine root with the simulated card installed by tarn-setup, for tests through the real
// driver chain; the card service is stopped at the end.
#pragma once
#include <gtest/gtest.h>

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/wintypes.h"
#include "testsupport/temp_root.h"

namespace mgrtest {

// tarnctl's arguments: a pair by its channels ("1-2"), a word in hexadecimal.
std::string PairArg(int pair);
std::string HexArg(DWORD value);

class CardMachine : public ::testing::Test {
 protected:
  CardMachine();
  ~CardMachine() override;

  // Installs the card with the given number of cards; hardware lines ("Key=Value") go into the
  // [Hardware] section before the card service first starts.
  void Install(int cards, const std::vector<std::string>& hardware = {});
  // Runs tarnctl on this machine; fails the test unless it succeeds. Returns its output, trimmed.
  static std::string Tarnctl(const std::vector<std::string>& args);
  // The record of a card slot (1..4) as the card service stores it, as hexadecimal bytes.
  static std::string StoredRecord(int card);
  // The process of this machine's running card service, or -1.
  static pid_t CardServicePid();

 private:
  testsupport::TempMachineRoot root_;
  bool installed_ = false;
};

}  // namespace mgrtest
