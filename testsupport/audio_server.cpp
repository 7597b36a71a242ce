#include "testsupport/audio_server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testsupport/wait.h"

namespace testsupport {
namespace {

constexpr char kJackd[] = "/usr/bin/jackd";
constexpr auto kServerStart = std::chrono::seconds(10);

void Quiet(const char*) {}

// The servers of tests take their names from a small pool, each held by a lock while in use: the
// audio library keeps a table of a few servers by name and reclaims a dead server's entry (and its
// files in /dev/shm) only for a new server of the same name. The lock's descriptor, or -1.
int ClaimServerName(std::string* name) {
  constexpr int kNames = 4;
  for (int n = 0; n < kNames; ++n) {
    const std::string candidate = "tarn-test-" + std::to_string(n);
    const auto lock = std::filesystem::temp_directory_path() / ("tarn-audio-server-" + std::to_string(n) + ".lock");
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      *name = candidate;
      return fd;
    }
    close(fd);
  }
  return -1;
}

// A client of the named server, or of the default one (JACK_DEFAULT_SERVER) without a name.
jack_client_t* Join(const char* name, const std::string& server = {}) {
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
  jack_status_t status{};
  if (server.empty()) return jack_client_open(name, JackNoStartServer, &status);
  return jack_client_open(name, static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                          server.c_str());
}

}  // namespace

PrivateAudioServer::PrivateAudioServer(int rate, int period, Threads threads)
    : rate_(rate), period_(period), threads_(threads) {
  // All names in use by other tests: wait until one is let go.
  WaitFor([&] { return (nameLock_ = ClaimServerName(&name_)) >= 0; }, std::chrono::seconds(60));
  if (nameLock_ < 0) throw std::runtime_error("no name for a private audio server is free");
  setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
}

PrivateAudioServer::~PrivateAudioServer() {
  Stop();
  if (nameLock_ >= 0) close(nameLock_);
}

bool PrivateAudioServer::Available() { return std::filesystem::exists(kJackd); }

bool PrivateAudioServer::Start() {
  Stop();
  std::vector<std::string> args = {threads_ == Threads::kRealtime ? "--realtime" : "--no-realtime"};
  args.insert(args.end(), {"-n", name_, "-d", "dummy", "-r", std::to_string(rate_), "-p", std::to_string(period_)});
  jackd_.emplace(kJackd, args);
  return WaitFor(
      [&] {
        jack_client_t* c = Join("tarn-test-look", name_);
        if (c) jack_client_close(c);
        return c != nullptr;
      },
      kServerStart);
}

// The process ends by its id when it is let go (SIGTERM, then SIGKILL if it lingers).
void PrivateAudioServer::Stop() { jackd_.reset(); }

bool PrivateAudioServer::HasClient(const std::string& client) const {
  jack_client_t* c = Join("tarn-test-look", name_);
  if (!c) return false;
  const char** ports = jack_get_ports(c, (client + ":").c_str(), nullptr, 0);
  const bool found = ports != nullptr && ports[0] != nullptr;
  if (ports) jack_free(ports);
  jack_client_close(c);
  return found;
}

ToneProbe::ToneProbe(double hz, double dbfs) : amplitude_(static_cast<float>(std::pow(10.0, dbfs / 20.0))) {
  client_ = Join("tarn-probe");
  if (!client_) return;
  step_ = 2 * std::numbers::pi * hz / jack_get_sample_rate(client_);
  for (int side = 0; side < 2; ++side) {
    const std::string n = std::to_string(side + 1);
    tone_[side] = jack_port_register(client_, ("tone_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    rec_[side] = jack_port_register(client_, ("rec_" + n).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  }
  jack_set_process_callback(client_, Process, this);
  if (jack_activate(client_) != 0) {
    jack_client_close(client_);
    client_ = nullptr;
  }
}

ToneProbe::~ToneProbe() {
  if (client_) jack_client_close(client_);
}

int ToneProbe::Process(jack_nframes_t nframes, void* arg) {
  auto* self = static_cast<ToneProbe*>(arg);
  auto* l = static_cast<float*>(jack_port_get_buffer(self->tone_[0], nframes));
  auto* r = static_cast<float*>(jack_port_get_buffer(self->tone_[1], nframes));
  const float amplitude = self->playing_ ? self->amplitude_ : 0.0f;
  for (jack_nframes_t i = 0; i < nframes; ++i) {
    l[i] = r[i] = amplitude * static_cast<float>(std::sin(self->phase_));
    self->phase_ = std::fmod(self->phase_ + self->step_, 2 * std::numbers::pi);
  }
  const auto* left = static_cast<const float*>(jack_port_get_buffer(self->rec_[0], nframes));
  for (jack_nframes_t i = 0; i < nframes; ++i) {
    ++self->sinceCrossing_;
    if (self->lastLeft_ <= 0 && left[i] > 0) {
      const std::size_t n = self->intervalCount_.load(std::memory_order_relaxed);
      self->intervals_[n % kIntervals].store(self->sinceCrossing_, std::memory_order_relaxed);
      self->intervalCount_.store(n + 1, std::memory_order_release);
      self->sinceCrossing_ = 0;
    }
    self->lastLeft_ = left[i];
  }
  for (int side = 0; side < 2; ++side) {
    const auto* in = static_cast<const float*>(jack_port_get_buffer(self->rec_[side], nframes));
    float peak = 0;
    for (jack_nframes_t i = 0; i < nframes; ++i) peak = std::max(peak, std::fabs(in[i]));
    // Raised, not stored: a reset by the test between a load and a store is not undone.
    float seen = self->peaks_[side].load();
    while (peak > seen && !self->peaks_[side].compare_exchange_weak(seen, peak)) {
    }
  }
  self->playedTo_.store(jack_last_frame_time(self->client_) + nframes);
  self->cycles_.fetch_add(1);
  return 0;
}

bool ToneProbe::PlayInto(const std::string& left, const std::string& right) {
  return client_ && jack_connect(client_, jack_port_name(tone_[0]), left.c_str()) == 0 &&
         jack_connect(client_, jack_port_name(tone_[1]), right.c_str()) == 0;
}

bool ToneProbe::RecordFrom(const std::string& left, const std::string& right) {
  return client_ && jack_connect(client_, left.c_str(), jack_port_name(rec_[0])) == 0 &&
         jack_connect(client_, right.c_str(), jack_port_name(rec_[1])) == 0;
}

bool ToneProbe::WaitCycles(std::uint64_t count, std::chrono::milliseconds timeout) const {
  const std::uint64_t until = cycles_.load() + count;
  return WaitFor([&] { return cycles_.load() >= until; }, timeout);
}

std::optional<ToneProbe::Recording> ToneProbe::Record(int cycles) {
  constexpr auto kDeadline = std::chrono::seconds(10);
  // The cycle running during the change may still carry the old state, and a change reaches
  // the recording one cycle later when the card runs after the probe.
  if (!WaitCycles(3, kDeadline)) return std::nullopt;
  peaks_[0] = 0.0f;
  peaks_[1] = 0.0f;
  const std::size_t first = intervalCount_.load(std::memory_order_acquire);
  if (!WaitCycles(static_cast<std::uint64_t>(cycles), kDeadline)) return std::nullopt;
  const std::size_t last = intervalCount_.load(std::memory_order_acquire);
  // The median: a cycle lost on a busy machine breaks a period or two, not the pitch.
  std::vector<std::uint32_t> intervals;
  for (std::size_t i = first + 1; i < last && intervals.size() < kIntervals; ++i) {
    intervals.push_back(intervals_[i % kIntervals].load(std::memory_order_relaxed));
  }
  double hz = 0;
  if (!intervals.empty()) {
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    hz = jack_get_sample_rate(client_) / static_cast<double>(intervals[intervals.size() / 2]);
  }
  return Recording{{peaks_[0].load(), peaks_[1].load()}, hz};
}

double ToneProbe::Db(float peak) { return peak > 0 ? 20 * std::log10(peak) : -200; }

}  // namespace testsupport
