#include "manager/tests/fake_wave_driver.h"

#include <cstring>

#include "manager/driverlink/DriverMessages.h"
#include "platform/winmm/wave.h"
#include "platform/wow32/wow32.h"

namespace mgrtest {

namespace {

FakeWaveDriver* g_driver = nullptr;

template <class Caps>
DWORD FillCaps(const FakeDevice& device, DWORD_PTR caps) {
  Caps c{};
  c.wMid = device.manufacturer;
  c.wPid = device.product;
  std::strncpy(c.szPname, device.name.c_str(), MAXPNAMELEN - 1);
  std::memcpy(reinterpret_cast<void*>(caps), &c, sizeof c);
  return MMSYSERR_NOERROR;
}

DWORD Serve(bool input, UINT id, UINT msg, DWORD_PTR user, DWORD_PTR p1) {
  FakeWaveDriver& d = *g_driver;
  const auto& devices = input ? d.inputs : d.outputs;
  if (msg == (input ? WIDM_GETNUMDEVS : WODM_GETNUMDEVS)) return static_cast<DWORD>(devices.size());
  if (id >= devices.size()) return MMSYSERR_BADDEVICEID;
  if (msg == (input ? WIDM_GETDEVCAPS : WODM_GETDEVCAPS)) {
    return input ? FillCaps<WAVEINCAPSA>(devices[id], p1) : FillCaps<WAVEOUTCAPSA>(devices[id], p1);
  }
  if (msg == (input ? WIDM_OPEN : WODM_OPEN)) {
    ++d.opens;
    if (d.failOpen) return MMSYSERR_ALLOCATED;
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
    void* block = WOWGetVDMPointer(static_cast<DWORD>(p1), 4, 1);
    if (block == nullptr) return MMSYSERR_INVALPARAM;
    const DWORD devnode = FakeWaveDriver::DevnodeOf(id);
    std::memcpy(block, &devnode, sizeof devnode);
    return MMSYSERR_NOERROR;
  }
  return MMSYSERR_NOTSUPPORTED;
}

DWORD InputProc(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR) { return Serve(true, id, msg, user, p1); }
DWORD OutputProc(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR p1, DWORD_PTR) {
  return Serve(false, id, msg, user, p1);
}

}  // namespace

void FakeWaveDriver::Install() {
  winmm::ResetDrivers();
  g_driver = this;
  winmm::AddInProcessDriver("fake", InputProc, OutputProc);
}

}  // namespace mgrtest
