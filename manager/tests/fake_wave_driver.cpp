/*
 * Answers wave driver messages from lists and tables that a test fills in, with no hardware behind
 * them. Install makes one FakeWaveDriver the current one and registers an input and an output
 * entry point, which both end in Serve. Serve takes devices, failures and values from that object
 * and leaves its counters and message log there for the test to read. The object is reached
 * through a plain pointer, so it must live as long as messages can arrive.
 */
#include "manager/tests/fake_wave_driver.h"

#include <cstring>

#include "manager/driverlink/DeviceMap.h"
#include "manager/driverlink/DriverMessages.h"
#include "manager/mixer/MixerMessages.h"
#include "platform/winmm/wave.h"
#include "platform/wow32/wow32.h"

namespace mgrtest {

namespace {

// Set by Install and not owned. Serve dereferences it unchecked, so no message may come in before
// Install.
FakeWaveDriver* g_driver = nullptr;

template <class Caps>
DWORD FillCaps(const FakeDevice& device, DWORD_PTR caps) {
  Caps c{};
  c.wMid = device.manufacturer;
  c.wPid = device.product;
  // Copies one character less than the field holds into a zeroed structure, so a name that is too
  // long is cut but still terminated.
  std::strncpy(c.szPname, device.name.c_str(), MAXPNAMELEN - 1);
  std::memcpy(reinterpret_cast<void*>(caps), &c, sizeof c);
  return MMSYSERR_NOERROR;
}

DWORD Serve(bool input, UINT id, UINT msg, DWORD_PTR user, DWORD_PTR p1) {
  FakeWaveDriver& d = *g_driver;
  const auto& devices = input ? d.inputs : d.outputs;
  // Answered before the id check, because the count must also work with an empty device list.
  if (msg == (input ? WIDM_GETNUMDEVS : WODM_GETNUMDEVS)) return static_cast<DWORD>(devices.size());
  if (id >= devices.size()) return MMSYSERR_BADDEVICEID;
  if (msg == (input ? WIDM_GETDEVCAPS : WODM_GETDEVCAPS)) {
    return input ? FillCaps<WAVEINCAPSA>(devices[id], p1) : FillCaps<WAVEOUTCAPSA>(devices[id], p1);
  }
  if (msg == (input ? WIDM_OPEN : WODM_OPEN)) {
    // Counted before the failure switches, so a refused open raises opens but not openHandles.
    ++d.opens;
    if (d.failOpen || (input && d.failInputOpen)) return MMSYSERR_ALLOCATED;
    ++d.openHandles;
    *reinterpret_cast<DWORD_PTR*>(user) = id;
    return MMSYSERR_NOERROR;
  }
  if (msg == (input ? WIDM_CLOSE : WODM_CLOSE)) {
    --d.openHandles;
    return MMSYSERR_NOERROR;
  }
  if (!input && msg == DM_OUT_GET_DEVNODE) {
    ++d.devnodeQueries;
    // p1 carries a segmented address, not a flat one; it has to be translated before the 4 bytes
    // of the node can be written.
    void* block = WOWGetVDMPointer(static_cast<DWORD>(p1), 4, 1);
    if (block == nullptr) return MMSYSERR_INVALPARAM;
    const DWORD devnode = FakeWaveDriver::DevnodeOf(id);
    std::memcpy(block, &devnode, sizeof devnode);
    return MMSYSERR_NOERROR;
  }
  const bool volume = !input && (msg == WODM_GETVOLUME || msg == WODM_SETVOLUME);
  if (msg < 0x4000 && !volume) return MMSYSERR_NOTSUPPORTED;
  // Logged before the failure check, so a message that is made to fail still shows up in Sent.
  d.messages.push_back({input, id, msg, static_cast<DWORD>(p1)});
  if (d.failing.count({msg, FakeWaveDriver::kAnyDevice}) != 0 || d.failing.count({msg, static_cast<int>(id)}) != 0) {
    return MMSYSERR_ERROR;
  }
  const bool meterRead = msg == DM_IN_METER_READ || msg == DM_OUT_METER_READ;
  const bool getValue = msg == DM_IN_GET_GAIN || msg == DM_IN_GET_MUTE || msg == DM_OUT_GET_MUTE ||
                        msg == DM_OUT_GET_ROUTE || (!input && msg == WODM_GETVOLUME);
  if (meterRead || getValue) {
    // A meter read fills two DWORDs, left then right, hence 8 bytes; the other get messages fill
    // one.
    void* block = WOWGetVDMPointer(static_cast<DWORD>(p1), meterRead ? 8 : 4, 1);
    if (block == nullptr) return MMSYSERR_INVALPARAM;
    if (meterRead) {
      const auto& [left, right] = d.peaks[id];
      const DWORD both[2] = {left, right};
      std::memcpy(block, both, sizeof both);
    } else {
      const DWORD value = d.values[{msg, id}];
      std::memcpy(block, &value, sizeof value);
    }
  }
  return MMSYSERR_NOERROR;
}

DWORD InputProc(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR) { return Serve(true, id, msg, user, p1); }
DWORD OutputProc(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR) {
  return Serve(false, id, msg, user, p1);
}

}  // namespace

std::vector<FakeDevice> FakeWaveDriver::CardDevices(int cards, bool input) {
  std::vector<FakeDevice> devices;
  // Channel numbers run on across cards: pair 0 is "Tarn In 1-2" and pair 4 is "Tarn In 9-10",
  // whichever card it belongs to.
  for (int pair = 0; pair < cards * kPairsPerCard; ++pair) {
    devices.push_back({kCardManufacturer, input ? kInputPairProduct : kOutputPairProduct,
                       std::string(input ? "Tarn In " : "Tarn Out ") + std::to_string(2 * pair + 1) + "-" +
                           std::to_string(2 * pair + 2)});
  }
  return devices;
}

std::vector<FakeMessage> FakeWaveDriver::Sent(UINT message) const {
  std::vector<FakeMessage> sent;
  for (const FakeMessage& m : messages) {
    if (m.message == message) sent.push_back(m);
  }
  return sent;
}

void FakeWaveDriver::Install() {
  winmm::ResetDrivers();
  // Set before the driver is registered, so a message sent during registration already finds its
  // object.
  g_driver = this;
  winmm::AddInProcessDriver("fake", InputProc, OutputProc);
}

}  // namespace mgrtest
