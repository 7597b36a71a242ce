// The mixers' metering against the toolkit's own cost: a real tarnmgr with both mixers metering 4
// cards (64 meters, a tone on every input) beside bare_meters, a plain Qt program that draws the
// same lamps with the same clocks and repaints only the lamps that change, once as Qt starts it
// and once with the display's shared-memory images off, as tarnmgr has them. All run at once on
// one private desktop and are measured over the same windows of time; the figures are the medians
// of the windows.
//
//   bench_metering [SECONDS [WINDOWS]]   each window SECONDS long (10), WINDOWS of them (5); without
//                                       arguments BENCH_METERING_SECONDS and BENCH_METERING_WINDOWS
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "forms/forms.h"
#include "manager/bench/bench_support.h"
#include "manager/driverlink/DeviceMap.h"
#include "manager/mixer/Ainp.h"
#include "manager/mixer/Aout.h"
#include "testsupport/child.h"
#include "testsupport/installed_machine.h"

namespace {

using namespace std::chrono_literals;

constexpr int kCards = 4;
constexpr int kMeters = kCards * kChannelsPerCard;

// The lamp each meter of a mixer holds as its peak once the tones have reached it, comma-separated
// as bare_meters takes them: the picture the mixer draws at every poll.
std::string PeakLamps(TMixerWindow* mixer) {
  std::string lamps;
  for (int i = 0; i < kMeters; ++i) {
    const TLevelMeter* meter = mixer->meterFeed.Meter(i);
    lamps += (i ? "," : "") + std::to_string(meter ? meter->PeakLumi() : -1);
  }
  return lamps;
}

// Both mixers made in this process (offscreen) meter the machine for a while; what their meters
// then show is what bare_meters is to draw, one argument per window.
std::vector<std::string> MixerPictures() {
  Application->Initialize();
  BuildDeviceMap();
  auto* owner = NewForm<TForm>(Application);
  auto* input = NewForm<TfrmAnalogInp>(owner);
  input->Show();
  auto* output = NewForm<TfrmAnalogOut>(owner);
  const auto until = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < until) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(5ms);
  }
  std::vector<std::string> pictures{PeakLamps(input), PeakLamps(output)};
  for (TMixerWindow* mixer : {static_cast<TMixerWindow*>(input), static_cast<TMixerWindow*>(output)}) {
    mixer->Close();
    mixer->Free();
  }
  owner->Free();
  Application->ProcessMessages();
  return pictures;
}

// The bare program as Qt starts it, and with the display's shared-memory images off as tarnmgr
// has them (its flushes then need no answer from the X server).
struct Bare {
  const char* name;
  std::vector<std::string> env;
};

void Compare(const testsupport::InstalledMachine& machine, const std::vector<std::string>& pictures, int seconds,
             int windows) {
  if (!bench::DesktopToolsPresent("bench_metering")) return;
  bench::Desktop desktop("2800x1000");
  testsupport::Process manager(testsupport::ProgramPath("tarnmgr"), {}, desktop.Env());
  if (!desktop.OpenBothMixers()) {
    std::printf("bench_metering: the mixers did not open; no figures\n");
    return;
  }
  // Wide enough for every card: each mixer shows all its 32 meters.
  int top = 0;
  for (const char* title : {"Tarn 8 Midi Analog Inputs", "Tarn 8 Midi Analog Outputs"}) {
    const std::string name = std::string("^") + title + "$";
    desktop.Xdo({"search", "--onlyvisible", "--name", name, "windowmove", "0", std::to_string(top)});
    desktop.Xdo({"search", "--onlyvisible", "--name", name, "windowsize", "1400", "400"});
    top += 480;
  }
  std::vector<std::string> noShm = desktop.Env();
  noShm.push_back("QT_XCB_NO_MITSHM=1");
  const Bare kinds[] = {{"bare Qt program", desktop.Env()}, {"the same without shared-memory images", noShm}};
  std::vector<std::unique_ptr<testsupport::Process>> bare;
  for (const Bare& kind : kinds) {
    bare.push_back(std::make_unique<testsupport::Process>(testsupport::ProgramPath("bare_meters"), pictures, kind.env));
  }
  std::this_thread::sleep_for(2s);
  const pid_t service = bench::CardServicePid(machine.root().path().string());
  std::vector<double> serviceMs;
  std::vector<double> managerMs;
  std::vector<std::vector<double>> bareMs(bare.size());
  std::vector<std::vector<double>> ratios(bare.size());
  for (int w = 0; w < windows; ++w) {
    const double serviceBefore = service ? bench::ThreadCpuSeconds(service) : 0;
    std::vector<double> before{bench::ThreadCpuSeconds(manager.Pid())};
    for (const auto& b : bare) before.push_back(bench::ThreadCpuSeconds(b->Pid()));
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = (bench::ThreadCpuSeconds(manager.Pid()) - before[0]) * 1000;
    managerMs.push_back(used);
    serviceMs.push_back(service ? (bench::ThreadCpuSeconds(service) - serviceBefore) * 1000 : 0);
    std::printf("  window %d: tarnmgr %.0f ms", w + 1, used);
    for (std::size_t b = 0; b < bare.size(); ++b) {
      const double bareUsed = (bench::ThreadCpuSeconds(bare[b]->Pid()) - before[b + 1]) * 1000;
      bareMs[b].push_back(bareUsed);
      ratios[b].push_back(bareUsed > 0 ? used / bareUsed : 0);
      std::printf(", bare_meters %.0f ms", bareUsed);
    }
    std::printf("\n");
  }
  std::printf("both mixers metering %d cards (%d meters), medians of %d windows of %d s: tarnmgr %.0f ms (the card "
              "service beside it %.0f ms)\n",
              kCards, 2 * kMeters, windows, seconds, bench::Median(managerMs), bench::Median(serviceMs));
  for (std::size_t b = 0; b < bare.size(); ++b) {
    std::printf("  %s: %.0f ms; tarnmgr / bare %.2f (target <= 1.1)\n", kinds[b].name, bench::Median(bareMs[b]),
                bench::Median(ratios[b]));
  }
  for (const auto& b : bare) {
    b->Signal(SIGTERM);
    b->Wait(10s);
  }
  manager.Signal(SIGTERM);
  manager.Wait(10s);
}

int Setting(int argc, char** argv, int index, const char* variable, int otherwise) {
  const char* text = argc > index ? argv[index] : std::getenv(variable);
  const int value = text ? std::atoi(text) : 0;
  return value > 0 ? value : otherwise;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = Setting(argc, argv, 1, "BENCH_METERING_SECONDS", 10);
  const int windows = Setting(argc, argv, 2, "BENCH_METERING_WINDOWS", 5);
  testsupport::InstalledMachine machine(kCards);
  bench::ToneOnEveryInput(machine, kCards);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);  // this process's windows; the programs measured get the display
  const std::vector<std::string> pictures = MixerPictures();
  Compare(machine, pictures, seconds, windows);
  return 0;
}
