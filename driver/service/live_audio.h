// The cards as clients of the desktop's audio server (JACK, or PipeWire through its JACK
// library): each card is a client "Tarn 8 Midi Karte N" with the ports in_1 … in_8 (what enters
// its analog inputs) and out_1 … out_8 (what its analog outputs play), and its signal chain runs
// in the server's process cycle (LiveCardDsp). A server is never started: without one the card
// stays on its simulated sources.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "driver/protocol/protocol.h"
#include "driver/service/live_dsp.h"

namespace tarn::service {

class LiveAudio {
 public:
  explicit LiveAudio(std::ostream& errors);
  ~LiveAudio();
  LiveAudio(const LiveAudio&) = delete;
  LiveAudio& operator=(const LiveAudio&) = delete;

  // Opens a client for each card of the mask and activates it; false, with nothing open, when no
  // server runs or it refuses (the reason in *why).
  bool Connect(unsigned cardMask, std::string* why);
  void Disconnect();
  bool Connected() const { return connected_; }
  // Readable when the server has gone away; TakeLost then says so once.
  int LostFd() const { return lostFd_; }
  bool TakeLost();

  // The card's chain while connected, else null.
  LiveCardDsp* Card(int card);
  // The timeline of what programs play on an output pair, made on first use; null when the card
  // is not connected.
  LiveTimeline* Timeline(int card, int pair);
  // The server's rate while connected.
  std::uint32_t Rate() const;
  // How far ahead of a cycle's position the service may lay samples: two periods.
  std::uint64_t SafetyFrames() const;
  // Publishes what replaces an input pair's ports or plays on an output pair (null: nothing);
  // the source replaced is freed once no cycle can read it.
  void SetSource(int card, int pair, proto::Direction direction, std::unique_ptr<const SignalSource> source);

  struct Status {
    bool connected = false;
    std::string server;
    std::uint32_t rate = 0;
    std::uint32_t period = 0;
    std::uint64_t xruns = 0;
    std::uint64_t worstCycleNs = 0;
    std::uint64_t medianCycleNs = 0;  // of all the cards' cycles
    // "Tarn 8 Midi Karte 1:in_1 <- system:capture_1", one line per connection.
    std::vector<std::string> connections;
  };
  Status Describe() const;

  static std::string ClientName(int card);
  // The server the cards connect to: JACK_DEFAULT_SERVER, else "default".
  static std::string ServerName();

 private:
  struct CardClient;

  std::ostream& errors_;
  std::array<std::unique_ptr<CardClient>, proto::kMaxCards> cards_;
  bool connected_ = false;
  int lostFd_ = -1;
  std::atomic<std::uint64_t> xruns_{0};
};

}  // namespace tarn::service
