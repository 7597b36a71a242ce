// tarnctl devices: the wave devices as the wave API enumerates them, through the installed driver
// module, exactly as an application sees them.
#include "driver/tarnctl/devices.h"

#include <iostream>
#include <string>
#include <vector>

#include "driver/tarnctl/arguments.h"
#include "driver/tarnctl/json.h"
#include "platform/winmm/wave.h"

namespace tarnctl {
namespace {

// One line of the listing. The id counts within its direction, so input 0 and output 0 are
// different devices; direction points to a string literal and needs no owner.
struct WaveDevice {
  const char* direction;
  UINT id;
  WORD manufacturer;
  WORD product;
  std::string name;
};

std::vector<WaveDevice> ListWaveDevices() {
  std::vector<WaveDevice> devices;
  for (UINT id = 0, n = waveInGetNumDevs(); id < n; ++id) {
    WAVEINCAPSA caps{};
    // A device that does not answer is left out, and the others keep their own ids, so the listed
    // numbers can have gaps.
    if (waveInGetDevCapsA(id, &caps, sizeof caps) == MMSYSERR_NOERROR)
      devices.push_back({"in", id, caps.wMid, caps.wPid, caps.szPname});
  }
  for (UINT id = 0, n = waveOutGetNumDevs(); id < n; ++id) {
    WAVEOUTCAPSA caps{};
    if (waveOutGetDevCapsA(id, &caps, sizeof caps) == MMSYSERR_NOERROR)
      devices.push_back({"out", id, caps.wMid, caps.wPid, caps.szPname});
  }
  return devices;
}

}  // namespace

int RunDevices(Session& session, const Args& args) {
  if (!args.empty()) throw UsageError("devices takes no arguments");
  const auto devices = ListWaveDevices();
  // The session is used only for this flag; the list itself does not come through
  // session.client().
  if (session.json()) {
    JsonWriter json;
    json.BeginArray();
    for (const auto& d : devices) {
      json.BeginObject()
          .Value("direction", d.direction)
          .Value("id", static_cast<long long>(d.id))
          .Value("manufacturer", static_cast<long long>(d.manufacturer))
          .Value("product", static_cast<long long>(d.product))
          .Value("name", d.name)
          .EndObject();
    }
    std::cout << json.EndArray().text() << "\n";
  } else {
    // The name comes last because it may contain spaces, so the four fields before it can still be
    // split off.
    for (const auto& d : devices)
      std::cout << d.direction << " " << d.id << " " << d.manufacturer << " " << d.product << " " << d.name << "\n";
  }
  return 0;
}

}  // namespace tarnctl
