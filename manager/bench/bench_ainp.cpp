// Figures of the input mixer on a 4-card machine: creating and showing the window, one poll tick
// with the repaint it causes (both in this process, on the offscreen platform, through the real
// driver module and card service), and the processor time of a real tarnmgr metering 4 cards
// with a tone on every input for 30 s, beside the card service's.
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
#include "manager/driverlink/DriverMessages.h"
#include "manager/mixer/Ainp.h"
#include "testsupport/installed_machine.h"
#include "testsupport/wait.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kCards = 4;

void InProcessFigures() {
  Application->Initialize();
  BuildDeviceMap();
  auto* owner = NewForm<TForm>(Application);
  std::vector<double> createMs;
  for (int run = 0; run < 11; ++run) {
    const auto t0 = Clock::now();
    auto* mixer = NewForm<TfrmAnalogInp>(owner);
    mixer->Show();
    Application->ProcessMessages();
    createMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    mixer->Close();
    mixer->Free();
    Application->ProcessMessages();
  }
  std::printf("input mixer on %d cards, created and shown: median %.1f ms over %zu (target < 150)\n", kCards,
              bench::Median(createMs), createMs.size());

  auto* mixer = NewForm<TfrmAnalogInp>(owner);
  mixer->Show();
  // The window's own timers out of the way, the card still metering: the ticks come from here.
  mixer->meterFeed.StopMetering();
  for (int pair = 0; pair < kCards * kPairsPerCard; ++pair) InMeterStart(mixer->inHandles[2 * pair]);
  std::vector<double> tickUs;
  for (int tick = 0; tick < 300; ++tick) {
    for (int fall = 0; fall < 3; ++fall) mixer->Perform(WM_METER_FALL, 0, 0);  // so that the peaks repaint
    Application->ProcessMessages();
    std::this_thread::sleep_for(2ms);
    const auto t0 = Clock::now();
    mixer->Perform(WM_METER_POLL, 0, 0);
    Application->ProcessMessages();
    tickUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::printf("one poll tick on %d cards with painting: median %.0f us over %zu (target < 2000)\n", kCards,
              bench::Median(tickUs), tickUs.size());
  MeterBlock block;
  std::vector<double> readUs;
  for (int tick = 0; tick < 300; ++tick) {
    const auto t0 = Clock::now();
    for (int pair = 0; pair < kCards * kPairsPerCard; ++pair) {
      DWORD left = 0, right = 0;
      ReadPeaks(ControlDirection::In, mixer->inHandles[2 * pair], block, left, right);
    }
    readUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  std::printf("  of which the %d peak reads from the card service: median %.0f us\n", kCards * kPairsPerCard,
              bench::Median(readUs));
  mixer->Close();
  mixer->Free();
  owner->Free();
  Application->ProcessMessages();
}

void WholeProcessFigures(const testsupport::InstalledMachine& machine, int seconds) {
  if (!bench::DesktopToolsPresent("bench_ainp")) return;
  bench::Desktop desktop;
  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, desktop.Env());
  if (!desktop.OpenControlWindow() || !desktop.TickControlBox(4, "Tarn 8 Midi Analog Inputs")) {
    std::printf("bench_ainp: the input mixer did not open; no processor figures\n");
    return;
  }
  bench::ReportCpuAndEnd(manager, machine.root().path().string(), seconds,
                         "tarnmgr metering " + std::to_string(kCards) + " cards, a tone on every input", 1);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  testsupport::InstalledMachine machine(kCards);
  bench::ToneOnEveryInput(machine, kCards);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);  // this process's windows; the real manager gets its display
  InProcessFigures();
  WholeProcessFigures(machine, seconds);
  return 0;
}
