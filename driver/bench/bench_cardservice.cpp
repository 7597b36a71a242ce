// The card service's costs: a request's round trip over the socket, and the processor time the
// service takes while every pair of four cards is metered as the mixers do it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "driver/client/cardclient.h"
#include "driver/tests/service_install.h"
#include "platform/files/machine.h"
#include "testsupport/temp_root.h"

namespace {

using namespace tarn;

// A fresh machine with the service installed and running; stopped at the end.
class ServiceMachine {
 public:
  explicit ServiceMachine(const char* hardwareIni) {
    std::ofstream(machine::Root() / "hardware.ini") << hardwareIni;
    test::InstallCardService();
    client_ = cardclient::CardClient::Connect();
  }
  ~ServiceMachine() {
    if (!client_) return;
    const std::uint32_t pid = client_->servicePid();
    client_->Stop();
    client_.reset();
    for (int i = 0; i < 500 && test::ProcessAlive(pid); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  cardclient::CardClient* client() { return client_.get(); }

 private:
  testsupport::TempMachineRoot root_;
  std::unique_ptr<cardclient::CardClient> client_;
};

double Percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  return samples[std::min(samples.size() - 1, static_cast<std::size_t>(p * samples.size()))];
}

void BM_RequestRoundTrip(benchmark::State& state) {
  ServiceMachine machine("[Hardware]\nCards=2\n");
  auto* client = machine.client();
  if (!client) return state.SkipWithError("no card service");
  std::vector<double> micros;
  micros.reserve(100000);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t value = 0;
    client->GetValue(0, 0, proto::kOutLevel, value);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(value);
  }
  state.counters["median_us"] = Percentile(micros, 0.5);
  state.counters["p99_us"] = Percentile(micros, 0.99);
}
BENCHMARK(BM_RequestRoundTrip)->Iterations(20000)->UseRealTime();

// Four cards, every input and output pair metered on a handle of its own and read every 100 ms,
// as two mixer windows per card would; the figure is the service's processor time per wall time.
void BM_ServiceCpuAllPairsMetered(benchmark::State& state) {
  ServiceMachine machine("[Hardware]\nCards=4\n");
  auto* client = machine.client();
  if (!client) return state.SkipWithError("no card service");
  struct Meter {
    std::uint32_t handle;
    std::uint32_t read;
  };
  std::vector<Meter> meters;
  for (int c = 0; c < 4; ++c) {
    for (int p = 0; p < 4; ++p) {
      for (const auto d : {proto::kIn, proto::kOut}) {
        std::uint32_t handle = 0;
        client->Open(d, c, p, proto::kControl, handle);
        client->Message(handle, d == proto::kIn ? DM_IN_METER_START : DM_OUT_METER_START,
                        0, nullptr, nullptr, nullptr);
        meters.push_back({handle, d == proto::kIn ? DM_IN_METER_READ : DM_OUT_METER_READ});
      }
    }
  }
  const std::uint32_t pid = client->servicePid();
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpuStart = test::ProcessCpuSeconds(pid);
    const auto wallStart = std::chrono::steady_clock::now();
    auto next = wallStart;
    for (int poll = 0; poll < 30; ++poll) {  // three seconds
      next += std::chrono::milliseconds(100);
      std::this_thread::sleep_until(next);
      for (const auto& m : meters) {
        std::uint32_t peaks[2];
        client->Message(m.handle, m.read, 0, nullptr, peaks, nullptr);
      }
    }
    cpu += test::ProcessCpuSeconds(pid) - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  }
  state.counters["service_cpu_pct"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_ServiceCpuAllPairsMetered)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
