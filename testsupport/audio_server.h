// A private audio server for one test (jackd with its dummy back end, under a name of its own, so
// that parallel tests never meet and the desktop's server is never touched), and a client of it
// that plays a tone into ports and measures what comes back.
#pragma once
#include <jack/jack.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "testsupport/processes.h"

namespace testsupport {

class PrivateAudioServer {
 public:
  // How the server and its clients' process threads are scheduled: tests run them as ordinary
  // threads; a measurement of xruns runs them real-time, as a desktop's server does.
  enum class Threads { kOrdinary, kRealtime };
  // Claims a name and points JACK_DEFAULT_SERVER of this process (and so of the programs it
  // starts) at it.
  PrivateAudioServer(int rate = 48000, int period = 256, Threads threads = Threads::kOrdinary);
  ~PrivateAudioServer();
  PrivateAudioServer(const PrivateAudioServer&) = delete;
  PrivateAudioServer& operator=(const PrivateAudioServer&) = delete;

  static bool Available();
  const std::string& Name() const { return name_; }
  // Starts the server (again) and waits until a client can join it; false when it does not come.
  bool Start();
  // Ends it by its process id and waits until it has gone.
  void Stop();
  // Whether a client named so is in the server's graph.
  bool HasClient(const std::string& client) const;

 private:
  std::string name_;
  int nameLock_ = -1;
  int rate_;
  int period_;
  Threads threads_;
  std::optional<Process> jackd_;
};

// A client "tarn-probe" with two outputs that play a sine, and two inputs whose peaks it keeps.
class ToneProbe {
 public:
  explicit ToneProbe(double hz = 1000, double dbfs = -6);
  ~ToneProbe();
  ToneProbe(const ToneProbe&) = delete;
  ToneProbe& operator=(const ToneProbe&) = delete;

  bool Open() const { return client_ != nullptr; }
  // Connects the probe's tone_1/tone_2 to two ports, and two ports to its rec_1/rec_2.
  bool PlayInto(const std::string& left, const std::string& right);
  bool RecordFrom(const std::string& left, const std::string& right);
  void SetPlaying(bool on) { playing_ = on; }
  // What the inputs received over `cycles` whole cycles that begin after a few cycles have passed
  // (so that a change made before the call is in force); nothing when the server does not run them
  // within the deadline.
  struct Recording {
    std::array<float, 2> peaks;  // the largest absolute sample of each input
    double hz;                   // the left input's pitch, from the median distance of its rising zero crossings
  };
  std::optional<Recording> Record(int cycles = 20);
  std::optional<std::array<float, 2>> RecordedPeaks(int cycles = 20) {
    const auto r = Record(cycles);
    return r ? std::optional(r->peaks) : std::nullopt;
  }

  static double Db(float peak);
  // The server's frame clock at the end of the last cycle the probe ran.
  std::uint64_t Frames() const { return playedTo_.load(); }

 private:
  static int Process(jack_nframes_t nframes, void* arg);
  bool WaitCycles(std::uint64_t count, std::chrono::milliseconds timeout) const;

  jack_client_t* client_ = nullptr;
  std::array<jack_port_t*, 2> tone_{};
  std::array<jack_port_t*, 2> rec_{};
  double step_;
  float amplitude_;
  double phase_ = 0;  // the process thread's own
  std::atomic<bool> playing_{true};
  std::array<std::atomic<float>, 2> peaks_{};
  std::atomic<std::uint64_t> cycles_{0};
  std::atomic<std::uint64_t> playedTo_{0};
  // Frames between rising zero crossings of the left input, as they come.
  static constexpr std::size_t kIntervals = 4096;
  std::array<std::atomic<std::uint32_t>, kIntervals> intervals_{};
  std::atomic<std::size_t> intervalCount_{0};
  // The process thread's own.
  float lastLeft_ = 0;
  std::uint32_t sinceCrossing_ = 0;
};

}  // namespace testsupport
