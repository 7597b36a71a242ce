// An in-process wave driver with a device list of the test's choosing, for device names and
// failures the simulated card never presents. It counts what reaches it.
#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

namespace mgrtest {

struct FakeDevice {
  WORD manufacturer;
  WORD product;
  std::string name;
};

// A driver-private message as it reached the fake.
struct FakeMessage {
  bool input;
  UINT device;
  UINT message;
  DWORD param1;
};

struct FakeWaveDriver {
  std::vector<FakeDevice> inputs;
  std::vector<FakeDevice> outputs;
  bool failOpen = false;     // every open fails with MMSYSERR_ALLOCATED
  bool failInputOpen = false;  // every open of an input device fails so
  int opens = 0;             // opens that reached the driver
  int openHandles = 0;       // handles open now
  int devnodeQueries = 0;
  // The driver-private messages other than the devnode query, and the output volume messages, in order; each succeeds unless
  // (code, device) or (code, kAnyDevice) is in failing. A get message writes values[{code, device}] (0 when unset) into its
  // block, a meter read the two peaks of peaks[device].
  std::vector<FakeMessage> messages;
  static constexpr int kAnyDevice = -1;
  std::set<std::pair<UINT, int>> failing;
  std::map<std::pair<UINT, UINT>, DWORD> values;
  std::map<UINT, std::pair<DWORD, DWORD>> peaks;

  // The pair devices of the given number of cards, named as the card's are.
  static std::vector<FakeDevice> CardDevices(int cards, bool input);
  // The messages with this code.
  std::vector<FakeMessage> Sent(UINT message) const;

  // Installs this list as the only wave driver (until winmm::ResetDrivers).
  void Install();
  // The device-node value the fake reports for an output device.
  static DWORD DevnodeOf(UINT outputId) { return 0x7000 + outputId; }
};

}  // namespace mgrtest
