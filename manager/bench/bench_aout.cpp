// Figures of the output mixer on a 4-card machine: from a "tarnctl set out-level" to the fader
// drawn at its new place (in this process, on the offscreen platform, through the real driver
// module and card service), and the processor time of a real tarnmgr with both mixers open and
// metering 4 cards for 30 s, beside the card service's.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "forms/forms.h"
#include "manager/bench/bench_support.h"
#include "manager/driverlink/DeviceMap.h"
#include "manager/driverlink/SliderWalkers.h"
#include "manager/mixer/Aout.h"
#include "manager/mixer/MixerRequests.h"
#include "manager/mixer/MixerValues.h"
#include "testsupport/installed_machine.h"
#include "testsupport/wait.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kCards = 4;

TSlider* FaderOf(TForm* mixer, int number) {
  TSlider* found = nullptr;
  ForEachSlider(mixer, [&](TComponent*, TSlider* fader) {
    if (fader->Number() == number) found = fader;
  });
  return found;
}

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void LevelToFaderFigures() {
  Application->Initialize();
  BuildDeviceMap();
  auto* owner = NewForm<TForm>(Application);
  auto* mixer = NewForm<TfrmAnalogOut>(owner);  // shows itself
  Application->ProcessMessages();
  TSlider* fader = FaderOf(mixer, 0);
  std::vector<double> totalMs;
  std::vector<double> tarnctlMs;
  for (int run = 0; run < 21; ++run) {
    const int position = run % 2 ? 40 : 100;
    const WORD word = LevelWord(position);
    char value[16];
    std::snprintf(value, sizeof value, "%04X%04X", word, word);
    const auto t0 = Clock::now();
    testsupport::Process tarnctl(testsupport::ProgramPath("tarnctl"), {"set", "out-level", "1", "1-2", value});
    double exited = 0;
    while (fader->Position() != position && MsSince(t0) < 2000) {
      Application->ProcessMessages();
      if (exited == 0 && !tarnctl.Running()) exited = MsSince(t0);
      std::this_thread::sleep_for(200us);
    }
    Application->ProcessMessages();  // the knob's repaint at its new place
    totalMs.push_back(MsSince(t0));
    tarnctl.Wait(2s);
    tarnctlMs.push_back(exited > 0 ? exited : MsSince(t0));
  }
  std::printf("tarnctl set out-level to the fader drawn at its new place: median %.1f ms over %zu (target < 20); "
              "tarnctl's own run (start, connect, request, end): median %.1f ms\n",
              bench::Median(totalMs), totalMs.size(), bench::Median(tarnctlMs));

  // The same change made by another program's request, without a program's start in the way.
  ControlHandle other = 0;
  OpenOutControl(0, 0, other);
  std::vector<double> requestMs;
  for (int run = 0; run < 51; ++run) {
    const int position = run % 2 ? 40 : 100;
    const auto t0 = Clock::now();
    SetStereo(other, WODM_SETVOLUME, LevelWord(position), LevelWord(position));
    while (fader->Position() != position && MsSince(t0) < 2000) {
      Application->ProcessMessages();
      std::this_thread::sleep_for(100us);
    }
    Application->ProcessMessages();
    requestMs.push_back(MsSince(t0));
  }
  std::printf("another program's level request to the fader drawn: median %.2f ms over %zu (target < 20)\n",
              bench::Median(requestMs), requestMs.size());
  CloseControls(ControlDirection::Out, 1, std::span(&other, 1));
  mixer->Close();
  mixer->Free();
  owner->Free();
  Application->ProcessMessages();
}

void BothMixersFigures(const testsupport::InstalledMachine& machine, int seconds) {
  if (!bench::DesktopToolsPresent("bench_aout")) return;
  bench::Desktop desktop;
  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, desktop.Env());
  if (!desktop.OpenBothMixers()) {
    std::printf("bench_aout: the mixers did not open; no processor figures\n");
    return;
  }
  bench::ReportCpuAndEnd(manager, machine.root().path().string(), seconds,
                         "tarnmgr with both mixers metering " + std::to_string(kCards) + " cards, a tone on every input", 2);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  testsupport::InstalledMachine machine(kCards);
  bench::ToneOnEveryInput(machine, kCards);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);  // this process's windows; the real manager gets its display
  LevelToFaderFigures();
  BothMixersFigures(machine, seconds);
  return 0;
}
