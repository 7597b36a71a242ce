#include "driver/service/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "platform/user/session.h"
#include "platform/user/user.h"

namespace tarn::service {
namespace {

constexpr std::size_t kMaxPending = 4u << 20;  // a client that reads nothing is dropped
// Mixer values that could not be stored (read-only or full disk) are tried again this often.
constexpr auto kStoreRetry = std::chrono::milliseconds(1000);
// Out of descriptors, the waiting connection stays queued and the listening socket readable;
// taking it is tried again after this pause instead of at once.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(250);
// Without a server the cards look for one this often, so that one started later is found.
constexpr auto kAudioLookInterval = std::chrono::seconds(2);
// The first look waits until the requests of the service's starter (a program starting up) are
// likely answered: it takes milliseconds even when no server runs.
constexpr auto kFirstAudioLook = std::chrono::milliseconds(250);

// Whether a few descriptors are free: the audio library opens several, and its metadata store
// retries an open that fails for want of one for seconds, stalling the event loop.
bool DescriptorsToSpare(int fd) {
  constexpr int kNeeded = 16;
  int spare[kNeeded];
  int got = 0;
  while (got < kNeeded && (spare[got] = fcntl(fd, F_DUPFD_CLOEXEC, 0)) >= 0) ++got;
  for (int i = 0; i < got; ++i) close(spare[i]);
  return got == kNeeded;
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

}  // namespace

Server::Server(CardService& service, std::unique_ptr<ServiceClaim> claim, int signalFd, int idleMs)
    : service_(service),
      claim_(std::move(claim)),
      signalFd_(signalFd),
      idle_(idleMs),
      idleSince_(Clock::now()) {
  service_.SetNotifySink([this](ClientId id, const proto::NotifyFrame& note) {
    Send(id, proto::EncodeFrame(proto::Op::Notify, 0, &note, sizeof note));
  });
  // A top-level window hears the end of the session; it never denies anything.
  StartSessionEndpoint();
  window_ = CreateWindowHandle([this](HWND, UINT msg, WPARAM wParam, LPARAM) -> LRESULT {
    if (msg == WM_ENDSESSION && wParam) endOfSession_ = true;
    return 1;
  });
}

// Clients see their connection close only when the state is saved and the socket is gone, so a
// client that asked for the stop may start a new service at once.
Server::~Server() {
  for (auto& [id, c] : connections_) service_.ClientGone(id);
  if (service_.mixerDirty()) service_.SaveMixer();
  claim_.reset();
  for (auto& [id, c] : connections_) close(c->fd);
  connections_.clear();
  DestroyWindow(window_);
  StopSessionEndpoint();
}

int Server::PollTimeoutMs() const {
  std::vector<Clock::time_point> due;
  if (connections_.empty()) due.push_back(idleSince_ + idle_);
  if (saveScheduled_) due.push_back(saveDue_);
  if (!Accepting()) due.push_back(acceptResumes_);
  if (audioLookDue_) due.push_back(*audioLookDue_);
  if (service_.Metering()) due.push_back(metersDue_);
  if (due.empty()) return -1;
  const auto left = *std::min_element(due.begin(), due.end()) - Clock::now();
  return static_cast<int>(std::max<long long>(
      0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

bool Server::HandleSessionMessages() {
  ProcessPendingMessages();
  return !endOfSession_;
}

void Server::AudioServerLost() {
  if (!service_.live().TakeLost()) return;
  service_.DisconnectLive();
  std::cerr << "card service: the audio server has gone; the cards play their simulated sources\n";
  audioLookDue_ = Clock::now() + kAudioLookInterval;
}

void Server::LookForAudioServer() {
  std::string why;
  if (!DescriptorsToSpare(claim_->listenFd())) {
    audioLookDue_ = Clock::now() + kAudioLookInterval;
  } else if (service_.ConnectLive(&why)) {
    std::cerr << "card service: the cards are on the audio server \"" << LiveAudio::ServerName() << "\"\n";
    audioLookDue_.reset();
  } else {
    audioLookDue_ = Clock::now() + kAudioLookInterval;
  }
}

bool Server::Accepting() const { return Clock::now() >= acceptResumes_; }

// The socket or the lock file was removed (a temp cleaner); a client may already have started
// another service in their place, so this one saves its state and ends.
bool Server::ClaimLost() {
  if (claim_->StillOurs()) return false;
  std::cerr << "card service: the socket or lock file was removed; ending\n";
  return true;
}

void Server::Run() {
  constexpr std::size_t kFirstConnection = 5;
  if (service_.live().use() == AudioServerUse::Auto && !service_.live().Connected()) {
    audioLookDue_ = Clock::now() + kFirstAudioLook;
  }
  for (;;) {
    std::vector<pollfd> fds{{Accepting() ? claim_->listenFd() : -1, POLLIN, 0},
                            {MessageQueueWakeFd(), POLLIN, 0},
                            {signalFd_, POLLIN, 0},
                            {claim_->watchFd(), POLLIN, 0},
                            {service_.live().LostFd(), POLLIN, 0}};
    std::vector<ClientId> ids;
    for (auto& [id, c] : connections_) {
      fds.push_back({c->fd, static_cast<short>(POLLIN | (c->out.empty() ? 0 : POLLOUT)), 0});
      ids.push_back(id);
    }
    const int n = poll(fds.data(), fds.size(), PollTimeoutMs());
    if (n < 0 && errno != EINTR) return;
    if (fds[2].fd >= 0 && fds[2].revents) return;
    if (fds[3].revents && ClaimLost()) return;
    if (fds[1].revents && !HandleSessionMessages()) return;
    if (fds[4].revents) AudioServerLost();
    if (audioLookDue_ && Clock::now() >= *audioLookDue_) LookForAudioServer();
    if (fds[0].revents & POLLIN) Accept();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      auto it = connections_.find(ids[i]);
      if (it == connections_.end()) continue;
      const short revents = fds[kFirstConnection + i].revents;
      if (revents & POLLOUT) Flush(*it->second);
      if (revents & (POLLIN | POLLHUP | POLLERR)) Receive(*it->second);
    }
    for (ClientId id : dropped_) {
      auto it = connections_.find(id);
      if (it == connections_.end()) continue;
      close(it->second->fd);
      connections_.erase(it);
      acceptResumes_ = {};  // a descriptor is free again
      service_.ClientGone(id);
      if (connections_.empty()) idleSince_ = Clock::now();
    }
    dropped_.clear();
    if (service_.stopRequested()) return;
    if (service_.mixerDirty() && !saveScheduled_) {
      saveScheduled_ = true;
      saveDue_ = Clock::now() + kStoreRetry;
    }
    if (saveScheduled_ && Clock::now() >= saveDue_) {
      service_.SaveMixer();
      saveScheduled_ = false;
    }
    if (service_.Metering() && Clock::now() >= metersDue_) {
      service_.CatchUpAllMeters();
      metersDue_ = Clock::now() + proto::kMeterPublishPeriod;
    }
    if (connections_.empty() && Clock::now() >= idleSince_ + idle_) return;
  }
}

void Server::Accept() {
  for (;;) {
    const int fd = accept4(claim_->listenFd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        acceptResumes_ = Clock::now() + kAcceptBackoff;
      }
      return;
    }
    if (!PeerIsSameUser(fd)) {
      close(fd);
      continue;
    }
    const ClientId id = nextId_++;
    connections_[id] = std::make_unique<Connection>(Connection{fd, id, {}, {}});
  }
}

void Server::Receive(Connection& c) {
  std::uint8_t buf[65536];
  const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (n <= 0) {
    Drop(c.id);
    return;
  }
  c.decoder.Append(buf, static_cast<std::size_t>(n));
  proto::Frame frame;
  for (;;) {
    const auto result = c.decoder.Next(frame);
    if (result == proto::FrameDecoder::Result::kNeedMore) return;
    if (result == proto::FrameDecoder::Result::kBad) {
      Drop(c.id);
      return;
    }
    const auto reply = service_.Handle(c.id, frame);
    Send(c.id, proto::EncodeFrame(proto::Op::Reply, frame.header.seq, reply.data(), reply.size()));
  }
}

void Server::Send(ClientId id, std::vector<std::uint8_t> bytes) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  Connection& c = *it->second;
  if (c.out.size() + bytes.size() > kMaxPending) {
    Drop(id);
    return;
  }
  c.out.insert(c.out.end(), bytes.begin(), bytes.end());
  Flush(c);
}

void Server::Flush(Connection& c) {
  std::size_t done = 0;
  while (done < c.out.size()) {
    const ssize_t n = send(c.fd, c.out.data() + done, c.out.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) {
      Drop(c.id);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  c.out.erase(c.out.begin(), c.out.begin() + static_cast<std::ptrdiff_t>(done));
}

void Server::Drop(ClientId id) {
  if (std::find(dropped_.begin(), dropped_.end(), id) == dropped_.end()) dropped_.push_back(id);
}

}  // namespace tarn::service
