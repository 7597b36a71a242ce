// An in-process wave driver with a device list of the test's choosing, for device names and
// failures the simulated card never presents. It counts what reaches it.
#pragma once
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace mgrtest {

struct FakeDevice {
  WORD manufacturer;
  WORD product;
  std::string name;
};

struct FakeWaveDriver {
  std::vector<FakeDevice> inputs;
  std::vector<FakeDevice> outputs;
  bool failOpen = false;     // every open fails with MMSYSERR_ALLOCATED
  int opens = 0;             // opens that reached the driver
  int openHandles = 0;       // handles open now
  int devnodeQueries = 0;

  // Installs this list as the only wave driver (until winmm::ResetDrivers).
  void Install();
  // The device-node value the fake reports for an output device.
  static DWORD DevnodeOf(UINT outputId) { return 0x7000 + outputId; }
};

}  // namespace mgrtest
