// The card service's event loop: the listening socket, its clients, the session's messages and
// the termination signals, all on one thread. It sleeps in poll until one of them has something;
// the only deadlines are the idle end and the deferred save of the mixer values.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "driver/protocol/framing.h"
#include "driver/service/card_service.h"

namespace tarn::service {

class Server {
 public:
  // Takes over listenFd; signalFd (or -1) ends the loop when readable.
  Server(CardService& service, int listenFd, int signalFd, int idleMs);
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
  bool HandleSessionMessages();

  CardService& service_;
  int listenFd_;
  int signalFd_;
  std::chrono::milliseconds idle_;
  std::map<ClientId, std::unique_ptr<Connection>> connections_;
  std::vector<ClientId> dropped_;
  ClientId nextId_ = 1;
  Clock::time_point idleSince_;
  Clock::time_point saveDue_;
  bool saveScheduled_ = false;
  bool endOfSession_ = false;
  std::uintptr_t window_ = 0;
};

}  // namespace tarn::service
