/*
 * Recognises the card's wave devices by manufacturer, product and name, files their ids under card
 * * 4 + pair, and works out the number of cards from how many devices it counted. BuildDeviceMap
 * empties the shared deviceMap, scans the inputs, then the outputs, and only then reads the
 * devnodes, because that loop runs over the finished numCards. Failures travel up as exceptions to
 * BuildDeviceMap, which empties the map again before it returns or rethrows.
 */
#include "manager/driverlink/DeviceMap.h"

#include <charconv>
#include <cstring>

#include "manager/driverlink/DriverMessages.h"
#include "manager/driverlink/wow32.h"

DeviceMap deviceMap;

void DeviceMap::Clear() {
  inDeviceIds.fill(-1);
  outDeviceIds.fill(-1);
  cardDevnodes.fill(-1);
  inFound = 0;
  outFound = 0;
  numCards = 0;
  cardsFound = false;
}

namespace {

// Without blanks and control characters at either end.
std::string Trimmed(const std::string& text) {
  const auto kept = [](char c) { return static_cast<unsigned char>(c) > ' '; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && !kept(text[first])) ++first;
  while (last > first && !kept(text[last - 1])) --last;
  return text.substr(first, last - first);
}

int DecimalInteger(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no blanks, hence the trimming before the call. Text left over, as in "12a",
  // and values beyond int raise the error too.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) {
    throw EDeviceNameError("'" + text + "' is not a valid integer value");
  }
  return value;
}

std::string DeviceName(const char (&name)[MAXPNAMELEN]) { return std::string(name, strnlen(name, MAXPNAMELEN)); }

// The table index of a device: card * 4 + pair for a pair device of the family, else -1.
int TableIndex(WORD manufacturer, WORD product, WORD pairProduct, const std::string& name) {
  // Checked before the name is parsed, so that a foreign device with an arbitrary name cannot
  // raise EDeviceNameError.
  if (manufacturer != kCardManufacturer || product != pairProduct) return -1;
  int pair = 0;
  const int card = DevNameChannelPairToCardId(name, kChannelsPerCard, pair);
  return card * kPairsPerCard + pair;
}

// Devices beyond the tables, or that would make a fifth card, stay out and are not counted.
void Enter(std::array<std::int32_t, kMaxPairs>& ids, int& found, int index, UINT id) {
  if (index < 0 || index >= kMaxPairs) return;
  // Holds the later numCards to kMaxCards, the size of cardDevnodes; the total spans inputs and
  // outputs.
  if ((deviceMap.inFound + deviceMap.outFound + 1) / kChannelsPerCard > kMaxCards) return;
  ids[index] = static_cast<std::int32_t>(id);
  ++found;
}

template <class Caps>
void ScanDevices(UINT count, MMRESULT (*getCaps)(UINT, Caps*, UINT), WORD pairProduct,
                 std::array<std::int32_t, kMaxPairs>& ids, int& found) {
  for (UINT id = 0; id < count; ++id) {
    Caps caps{};
    if (getCaps(id, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
    Enter(ids, found, TableIndex(caps.wMid, caps.wPid, pairProduct, DeviceName(caps.szPname)), id);
  }
}

void ReadDevnodes() {
  Block16 reply(4);
  if (!reply.valid()) return;
  for (int card = 0; card < deviceMap.numCards; ++card) {
    ControlHandle handle[1] = {0};
    // One output handle on channel 0 serves the whole card. If it cannot be opened, EAbort ends
    // the loop and BuildDeviceMap discards the map.
    OpenControlRange(0, ControlDirection::Out, 0, 0, card, card, handle);
    OutGetDevnode(handle[0], reply.address());  // its result is not looked at: the block tells
    std::memcpy(&deviceMap.cardDevnodes[card], reply.data(), sizeof(std::int32_t));
    CloseControls(ControlDirection::Out, 1, handle);
  }
}

}  // namespace

int DevNameChannelPairToCardId(const std::string& name, int channelsPerCard, int& pair) {
  const auto separator = name.rfind('-');
  if (separator == std::string::npos) throw EDeviceNameError("DevNameChannelPairToCardId: Separator not found.");
  // A name ending in "-12" gives m = 10, so with eight channels pair = (10 % 8) / 2 = 1 and card =
  // 10 / 8 = 1, which is table index 5.
  const long long m = static_cast<long long>(DecimalInteger(Trimmed(name.substr(separator + 1)))) - 2;
  pair = static_cast<int>((m % channelsPerCard) / 2);
  return static_cast<int>(m / channelsPerCard);
}

void BuildDeviceMap() {
  deviceMap.Clear();
  deviceMap.cardsFound = true;
  try {
    ScanDevices(waveInGetNumDevs(), waveInGetDevCapsA, kInputPairProduct, deviceMap.inDeviceIds, deviceMap.inFound);
    ScanDevices(waveOutGetNumDevs(), waveOutGetDevCapsA, kOutputPairProduct, deviceMap.outDeviceIds,
                deviceMap.outFound);
    // A complete card has four input and four output pair devices, eight in all, the same as its
    // channel count: 16 devices make two cards, and a remainder is dropped.
    deviceMap.numCards = (deviceMap.inFound + deviceMap.outFound) / kChannelsPerCard;
    if (deviceMap.numCards == 0) {
      deviceMap.cardsFound = false;
      return;
    }
    ReadDevnodes();
  } catch (const EAbort&) {
    // A card whose devices cannot be opened is no card to work with: the caller finds none.
    deviceMap.Clear();
  } catch (...) {
    deviceMap.Clear();
    throw;
  }
}
