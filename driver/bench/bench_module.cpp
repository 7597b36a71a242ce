// Figures of the driver module as the manager reaches it: a configuration request through a real
// rundll child, and a meter read through waveInMessage on a control handle.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/drivers/tarndrv.h"
#include "platform/shell/shell.h"
#include "platform/winmm/wave.h"
#include "platform/wow32/wow32.h"
#include "testsupport/installed_machine.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * double(v.size() - 1))];
}

std::string Hex8(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

double ConfigThroughRundllMs() {
  // Both blocks start zeroed; the wait below depends on that, since any nonzero flag ends it.
  const DWORD flag = WOWGlobalAllocLock16(GMEM_ZEROINIT, 4, nullptr);
  const DWORD data = WOWGlobalAllocLock16(GMEM_ZEROINIT, 20, nullptr);
  const std::string params = "tarndrv.DRV,DriverConfig getstates $" + Hex8(data) + " #" + Hex8(flag);
  const auto t0 = Clock::now();
  SHELLEXECUTEINFOA info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "rundll.exe";
  info.lpParameters = params.c_str();
  ShellExecuteExA(&info);
  const auto* done = static_cast<volatile DWORD*>(WOWGetVDMPointer(flag, 4, 1));
  // Spins without a sleep, so no polling interval enters the figure. The second condition ends the
  // wait when the child exits without setting the flag.
  while (*done == 0 && WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) {
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  // The child was given the addresses of both blocks, so it must be gone before they are freed.
  // This wait is outside the measured time.
  WaitForSingleObject(info.hProcess, INFINITE);
  CloseHandle(info.hProcess);
  WOWGlobalUnlockFree16(data);
  WOWGlobalUnlockFree16(flag);
  return ms;
}

}  // namespace

int main() {
  testsupport::InstalledMachine machine(2);
  std::vector<double> config;
  for (int i = 0; i < 30; ++i) config.push_back(ConfigThroughRundllMs());
  std::printf("configuration request through rundll (flag seen, no polling sleep): median %.1f ms, p90 %.1f ms\n",
              Percentile(config, 0.5), Percentile(config, 0.9));

#pragma pack(push, 1)
  struct {
    // The sizes must agree: 2 channels of 16 bits make 4-byte blocks, and 44100 * 4 is 176400
    // bytes a second. The last 4 counts the tag bytes, which packing keeps directly behind the
    // header.
    WAVEFORMATEX wfx{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 4};
    char tag[4] = {'C', 'T', 'R', 'L'};
  } control;
#pragma pack(pop)
  HWAVEIN in = 0;
  if (waveInOpen(&in, 0, &control.wfx, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    std::printf("bench_module: no control handle\n");
    return 1;
  }
  waveInMessage(in, DM_IN_METER_START, 0, 0);
  // One block serves all 3000 reads, so allocation stays out of the timings.
  const DWORD meter = WOWGlobalAllocLock16(GMEM_ZEROINIT, 8, nullptr);
  std::vector<double> reads;
  for (int i = 0; i < 3000; ++i) {
    const auto t0 = Clock::now();
    waveInMessage(in, DM_IN_METER_READ, meter, 0);
    reads.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::printf("meter read through waveInMessage: median %.1f us, p99 %.1f us\n", Percentile(reads, 0.5),
              Percentile(reads, 0.99));
  WOWGlobalUnlockFree16(meter);
  waveInClose(in);
  return 0;
}
