// The cards on an audio server: the chain's processing time per cycle, and, on a private jackd with
// the dummy back end at 48 kHz and 256 frames, the xruns of a server with four cards metered beside
// those of the same server with four idle clients in their place, at the same time, with the card
// service's processor time.
#include <benchmark/benchmark.h>
#include <jack/jack.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/client/cardclient.h"
#include "driver/service/live_dsp.h"
#include "driver/tests/service_install.h"
#include "platform/files/machine.h"
#include "testsupport/audio_server.h"
#include "testsupport/processes.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait.h"

namespace {

using namespace tarn;
using namespace std::chrono_literals;

constexpr int kPeriod = 256;
constexpr int kRate = 48000;
constexpr double kPeriodUs = 1e6 * kPeriod / kRate;

// One card's cycle with every input at a gain, every output monitoring an input and playing a
// tone beside it: the most a cycle does.
void BM_LiveCardCycle(benchmark::State& state) {
  service::LiveCardDsp dsp;
  const service::SignalSource tone = [] {
    service::SignalSource s(1);
    s.Set(service::MakeSource(proto::kTone, 440, -12), nullptr);
    return s;
  }();
  for (int p = 0; p < proto::kPairsPerCard; ++p) {
    dsp.pairs[p].inGain[0] = dsp.pairs[p].inGain[1] = 0.7f;
    dsp.pairs[p].monitored = p;
    dsp.pairs[p].outSource = &tone;
  }
  std::vector<float> buffers(2 * service::LiveCardDsp::kChannels * kPeriod, 0.25f);
  std::array<const float*, service::LiveCardDsp::kChannels> in{};
  std::array<float*, service::LiveCardDsp::kChannels> out{};
  for (int c = 0; c < service::LiveCardDsp::kChannels; ++c) {
    in[c] = &buffers[c * kPeriod];
    out[c] = &buffers[(service::LiveCardDsp::kChannels + c) * kPeriod];
  }
  std::uint64_t frame = 0;
  for (auto _ : state) {
    dsp.Process(in, out, kPeriod, frame);
    frame += kPeriod;
    benchmark::DoNotOptimize(buffers.data());
  }
  for (auto& p : dsp.pairs) p.outSource = nullptr;  // the tone is not the chain's to free
  state.counters["period_us"] = kPeriodUs;
}
BENCHMARK(BM_LiveCardCycle)->Unit(benchmark::kMicrosecond);

// Four clients shaped as the cards are (eight inputs, eight outputs), whose cycle only writes
// silence: a server carrying them has the graph of the cards without their work. Run by this
// program in a process of its own (kIdleClientsFlag), as the card service runs the cards: the audio
// library keeps one server's graph per process, so that a process with clients of two servers
// breaks the cycles of one of them.
constexpr char kIdleClientsFlag[] = "--idle-clients-on";
constexpr int kIdleClients = 4;

std::string IdleClientName(int n) { return "idle " + std::to_string(n + 1); }

struct IdleClient {
  jack_client_t* client = nullptr;
  std::array<jack_port_t*, service::LiveCardDsp::kChannels> out{};
};

int SilentCycle(jack_nframes_t nframes, void* arg) {
  for (jack_port_t* port : static_cast<IdleClient*>(arg)->out) {
    std::memset(jack_port_get_buffer(port, nframes), 0, nframes * sizeof(float));
  }
  return 0;
}

int RunIdleClients(const char* server) {
  // Blocked before the library starts its threads, so that only the wait below takes the signal.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  // A bench that dies leaves no clients behind.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  std::array<IdleClient, kIdleClients> idle;
  for (int n = 0; n < kIdleClients; ++n) {
    jack_status_t status{};
    IdleClient& c = idle[n];
    c.client = jack_client_open(IdleClientName(n).c_str(),
                                static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, server);
    if (!c.client) return 1;
    for (int ch = 0; ch < service::LiveCardDsp::kChannels; ++ch) {
      const std::string number = std::to_string(ch + 1);
      jack_port_register(c.client, ("in_" + number).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
      c.out[ch] = jack_port_register(c.client, ("out_" + number).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                     JackPortIsOutput, 0);
      if (!c.out[ch]) return 1;
    }
    jack_on_info_shutdown(c.client, [](jack_status_t, const char*, void*) { _exit(2); }, nullptr);
    if (jack_set_process_callback(c.client, SilentCycle, &c) != 0 || jack_activate(c.client) != 0) return 1;
  }
  int signal = 0;
  sigwait(&stop, &signal);
  for (IdleClient& c : idle) jack_client_close(c.client);
  return 0;
}

// Counts a server's xruns from a client of its own. It has no process callback and so stays out of
// the server's graph: its process holds clients of both servers.
class XrunWatch {
 public:
  explicit XrunWatch(const std::string& server) {
    jack_status_t status{};
    client_ = jack_client_open("tarn-bench-watch", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                               &status, server.c_str());
    if (!client_) return;
    jack_set_xrun_callback(client_, Count, &xruns_);
    jack_activate(client_);
  }
  ~XrunWatch() {
    if (client_) jack_client_close(client_);
  }
  XrunWatch(const XrunWatch&) = delete;
  XrunWatch& operator=(const XrunWatch&) = delete;
  bool Open() const { return client_ != nullptr; }
  int Xruns() const { return xruns_.load(); }

 private:
  static int Count(void* xruns) {
    static_cast<std::atomic<int>*>(xruns)->fetch_add(1);
    return 0;
  }

  jack_client_t* client_ = nullptr;
  std::atomic<int> xruns_{0};
};

// Both mixers of four cards: every pair's input and output meters, read as their polls do.
class FourCardsMetered {
 public:
  explicit FourCardsMetered(cardclient::CardClient& client) : client_(client) {
    for (int c = 0; c < 4; ++c) {
      for (int p = 0; p < 4; ++p) {
        for (const auto d : {proto::kIn, proto::kOut}) {
          std::uint32_t handle = 0;
          client_.Open(d, c, p, proto::kControl, handle);
          client_.Message(handle, d == proto::kIn ? DM_IN_METER_START : DM_OUT_METER_START, 0, nullptr, nullptr,
                          nullptr);
          meters_.emplace_back(handle, d == proto::kIn ? DM_IN_METER_READ : DM_OUT_METER_READ);
        }
      }
    }
  }
  void Read() {
    for (const auto& [handle, read] : meters_) {
      std::uint32_t peaks[2];
      client_.Message(handle, read, 0, nullptr, peaks, nullptr);
    }
  }

 private:
  cardclient::CardClient& client_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> meters_;
};

// Two servers at once, alike: one with four metered cards as its clients, one with four idle
// clients in their place. Over the same time, on the same machine, the cards may cost the server
// no xruns the other does not have. The idle clients make the comparison fair: a processor that
// stalls (a shared or virtual machine's does, for up to a tenth of a second) causes an xrun only
// when it stalls a client in the middle of its cycle, and a server without clients has none.
// BENCH_LIVE_SECONDS sets the time (20 s unless told).
void BM_ServerXrunsBesideAServerWithIdleClients(benchmark::State& state) {
  const char* seconds = std::getenv("BENCH_LIVE_SECONDS");
  const auto window = std::chrono::seconds(seconds ? std::max(1, std::atoi(seconds)) : 20);
  testsupport::TempMachineRoot root;
  if (!testsupport::PrivateAudioServer::Available()) return state.SkipWithError("no jackd");
  constexpr auto kRealtime = testsupport::PrivateAudioServer::Threads::kRealtime;
  testsupport::PrivateAudioServer withIdle(kRate, kPeriod, kRealtime);
  if (!withIdle.Start()) return state.SkipWithError("the server with idle clients does not start");
  testsupport::PrivateAudioServer withCards(kRate, kPeriod, kRealtime);  // the card service's server
  if (!withCards.Start()) return state.SkipWithError("the server with cards does not start");
  testsupport::Process idleClients("/proc/self/exe", {kIdleClientsFlag, withIdle.Name()});
  if (!testsupport::WaitFor([&] { return withIdle.HasClient(IdleClientName(kIdleClients - 1)); },
                            std::chrono::seconds(10))) {
    return state.SkipWithError("the idle clients do not join their server");
  }
  std::ofstream(machine::Root() / "hardware.ini") << "[Hardware]\nCards=4\n[Audio]\nServer=jack\n";
  test::InstallCardService();
  XrunWatch idleWatch(withIdle.Name());
  XrunWatch cardsWatch(withCards.Name());
  if (!idleWatch.Open() || !cardsWatch.Open()) return state.SkipWithError("cannot watch the servers");
  for (auto _ : state) {
    auto client = cardclient::CardClient::Connect();
    if (!client) return state.SkipWithError("no card service");
    FourCardsMetered meters(*client);
    const std::uint32_t pid = client->servicePid();
    const double cpuStart = test::ProcessCpuSeconds(pid);
    const int idleBefore = idleWatch.Xruns();
    const int cardsBefore = cardsWatch.Xruns();
    const auto start = std::chrono::steady_clock::now();
    for (auto next = start; next - start < window;) {  // both mixers poll every 100 ms
      next += 100ms;
      std::this_thread::sleep_until(next);
      meters.Read();
    }
    state.counters["xruns_with_idle_clients"] = idleWatch.Xruns() - idleBefore;
    state.counters["xruns_with_cards"] = cardsWatch.Xruns() - cardsBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["service_cpu_pct"] = 100.0 * (test::ProcessCpuSeconds(pid) - cpuStart) / wall;
    auto audio = std::make_unique<proto::AudioStatusReply>();
    if (client->AudioStatus(*audio) == proto::kOk) {
      // A server drops a client that keeps it waiting too long; the xruns compare only while none went.
      state.counters["cards_kept"] = audio->connected;
      state.counters["idle_clients_kept"] = idleClients.Running();
      state.counters["longest_cycle_pct_of_period"] = 100.0 * (audio->worstCycleNs / 1000.0) / kPeriodUs;
      state.counters["median_cycle_pct_of_period"] = 100.0 * (audio->medianCycleNs / 1000.0) / kPeriodUs;
    }
    client->Stop();
  }
}
BENCHMARK(BM_ServerXrunsBesideAServerWithIdleClients)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], kIdleClientsFlag) == 0) return RunIdleClients(argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
