// The device map: which wave devices of the system are the card's stereo pairs, how many cards
// there are, and the device-node value by which device-change broadcasts name each card.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "forms/sysutils.h"
#include "manager/driverlink/ControlHandles.h"

// Identity of the card's analog pair devices.
inline constexpr WORD kCardManufacturer = 23150;
inline constexpr WORD kInputPairProduct = 19;
inline constexpr WORD kOutputPairProduct = 20;

struct DeviceMap {
  std::array<std::int32_t, kMaxPairs> inDeviceIds;   // index card * 4 + pair; -1 = no device
  std::array<std::int32_t, kMaxPairs> outDeviceIds;
  std::array<std::int32_t, kMaxCards> cardDevnodes;  // -1 = not read
  int inFound = 0;
  int outFound = 0;
  int numCards = 0;
  bool cardsFound = false;

  DeviceMap() { Clear(); }
  // Back to no devices and no cards.
  void Clear();
};

// The program's one map; empty until BuildDeviceMap.
extern DeviceMap deviceMap;

// Finds the card's devices and reads each card's device-node value. A device name that does not
// follow the naming rule raises its conversion error; a devnode handle that cannot be opened
// leaves the map without cards. Either way the map is left empty and no handle stays open.
void BuildDeviceMap();

// Raised for a device name that breaks the naming rule.
class EDeviceNameError : public Exception {
 public:
  using Exception::Exception;
};

// The card of a pair device from its name, which ends with "-" and the pair's second channel
// number counted across cards from 1; pair receives the card-relative pair.
int DevNameChannelPairToCardId(const std::string& name, int channelsPerCard, int& pair);
