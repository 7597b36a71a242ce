// The card service's event loop: the listening socket, its clients, the session's messages, the
// termination signals and the watch on its socket, all on one thread. It sleeps in poll until one
// of them has something; the only deadlines are the idle end, the deferred or retried store of
// the mixer values, while the process is out of descriptors, the next try to take a connection,
// while a pair meters, the next catch-up of the meters for the meter maps, and, while the cards
// may use an audio server that does not run, the next look for one.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "driver/protocol/framing.h"
#include "driver/service/card_service.h"
#include "driver/service/instance.h"

namespace tarn::service {

class Server {
 public:
  // Takes over the claim; signalFd (or -1) ends the loop when readable, and so does the loss of
  // the claimed socket or lock file.
  Server(CardService& service, std::unique_ptr<ServiceClaim> claim, int signalFd, int idleMs);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  void Run();

 private:
  struct Connection {
    int fd;
    ClientId id;
    proto::FrameDecoder decoder;
    std::vector<std::uint8_t> out;
  };
  using Clock = std::chrono::steady_clock;

  void Accept();
  void Receive(Connection& c);
  void Send(ClientId id, std::vector<std::uint8_t> bytes);
  void Flush(Connection& c);
  void Drop(ClientId id);
  int PollTimeoutMs() const;
  bool Accepting() const;
  bool ClaimLost();
  bool HandleSessionMessages();
  // The audio server went away, or the time to look for one again has come.
  void AudioServerLost();
  void LookForAudioServer();

  CardService& service_;
  std::unique_ptr<ServiceClaim> claim_;
  int signalFd_;
  std::chrono::milliseconds idle_;
  std::map<ClientId, std::unique_ptr<Connection>> connections_;
  std::vector<ClientId> dropped_;
  ClientId nextId_ = 1;
  Clock::time_point idleSince_;
  Clock::time_point acceptResumes_;  // later than now while out of descriptors
  Clock::time_point saveDue_;
  bool saveScheduled_ = false;
  std::optional<Clock::time_point> audioLookDue_;
  Clock::time_point metersDue_;
  bool endOfSession_ = false;
  std::uintptr_t window_ = 0;
};

}  // namespace tarn::service
