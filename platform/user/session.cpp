/*
 * Carries window messages between processes over Unix sockets in a shared folder, one named after
 * each process id, and records the end of the session in a process-wide flag. A broadcast visits
 * the other sockets one after another and adds up their window counts and denials. On the
 * receiving side a serving thread reads the request, posts its delivery to the message queue,
 * where the window procedures run, and waits to send back the result. Termination signals join the
 * same delivery path through a posted task.
 */
#include "platform/user/session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "platform/files/machine.h"
#include "platform/kit/unique_fd.h"
#include "platform/kit/unix_address.h"
#include "platform/kit/whole_io.h"
#include "platform/user/msgbox.h"
#include "platform/user/queue_internal.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kMagic = 0x54534553;  // "SEST"
// Bounds the buffer allocated from a length the sender states. A request above 65536 bytes is
// dropped without a reply, so the sender counts that process as not reached.
constexpr std::uint32_t kMaxData = 64 * 1024;
constexpr int kReplyTimeoutMs = 5000;

struct Request {
  std::uint32_t magic;
  std::uint32_t msg;
  std::uint64_t wParam;
  std::uint32_t dataLen;
  std::uint32_t excludeSelf;  // unused on the wire, kept for alignment
};
// The struct travels as raw bytes, so both ends must agree on its layout: 4 + 4 + 8 + 4 + 4 = 24,
// with no padding.
static_assert(sizeof(Request) == 24);

struct Reply {
  std::int32_t windows;
  std::int32_t denied;
};

fs::path SessionDir() {
  fs::path d = machine::RuntimeDir() / "session";
  std::error_code ec;
  fs::create_directories(d, ec);
  return d;
}

bool IsDenial(UINT msg, LRESULT answer) {
  return msg == WM_QUERYENDSESSION ? answer == 0 : answer == BROADCAST_QUERY_DENY;
}

std::atomic<bool> g_sessionEnded{false};

// Delivers to this process's top-level windows; runs on the user-interface thread.
Reply DeliverLocally(UINT msg, WPARAM wParam, std::vector<BYTE>& data) {
  if (msg == WM_ENDSESSION && wParam != 0) {
    // Nobody is left to answer: open boxes close as their Cancel, and later ones get that
    // answer at once, so that no box holds the program's end.
    g_sessionEnded = true;
    // The flag has to be set first: MessageBoxA reads it again when its peer returns, and only
    // then turns the closed box into CancelAnswer.
    CloseMessageBoxes();
  }
  Reply r{0, 0};
  const LPARAM lParam = data.empty() ? 0 : reinterpret_cast<LPARAM>(data.data());
  for (HWND h : user_internal::TopLevelWindows()) {
    // The handle list is a snapshot, and a window procedure called earlier in this loop may have
    // destroyed a later window.
    if (!IsWindow(h)) continue;
    ++r.windows;
    if (IsDenial(msg, SendMessageA(h, msg, wParam, lParam))) r.denied = 1;
  }
  return r;
}

// A whole block from the peer, each part within timeoutMs.
bool Receive(int fd, void* data, std::size_t size, int timeoutMs) {
  return kit::ReadAll(fd, data, size, timeoutMs) == size;
}

bool Send(int fd, const void* data, std::size_t size) {
  return kit::WriteAll(fd, data, size) == kit::WriteResult::kDone;
}

class Endpoint {
 public:
  void Start() {
    std::lock_guard lock(mutex_);
    if (running_) return;
    path_ = SessionDir() / (std::to_string(getpid()) + ".sock");
    const auto address = kit::UnixAddress::For(path_);
    if (!address) return;
    // The stop pipe first: a socket bound without a thread to answer it would hold every
    // broadcaster of the session until its reply times out.
    if (pipe2(stopPipe_, O_CLOEXEC) != 0) return;
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket file left by an earlier process with the same id would make the bind fail.
    unlink(path_.c_str());
    if (listenFd_ < 0 || !address->BindTo(listenFd_) ||
        listen(listenFd_, 8) != 0) {
      CloseAll();
      return;
    }
    running_ = true;
    stopping_ = false;
    thread_ = std::thread([this] { Serve(); });
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit([] { StopSessionEndpoint(); });
    }
  }

  void Stop() {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    running_ = false;
    // Two signals, because the thread can be in either of two waits: the flag ends the wait for a
    // reply in HandleConnection, the pipe byte ends the poll in Serve. The descriptors are closed
    // only after the join, so the thread never polls a closed one.
    stopping_ = true;
    [[maybe_unused]] auto n = write(stopPipe_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    CloseAll();
  }

  fs::path path() const { return path_; }

 private:
  void CloseAll() {
    for (int* fd : {&listenFd_, &stopPipe_[0], &stopPipe_[1]}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    unlink(path_.c_str());
  }

  void Serve() {
    for (;;) {
      pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      const kit::UniqueFd connection(accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC));
      if (connection) HandleConnection(connection.get());
    }
  }

  void HandleConnection(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) return;
    Request req{};
    if (!Receive(fd, &req, sizeof req, 1000) || req.magic != kMagic || req.dataLen > kMaxData) return;
    auto data = std::make_shared<std::vector<BYTE>>(req.dataLen);
    if (!Receive(fd, data->data(), req.dataLen, 1000)) return;
    // Shared with the task, because this function may give up while the task is still queued; the
    // task then fills a promise that nobody reads instead of a destroyed one. std::function also
    // needs a copyable callable, which a bare promise would prevent.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto result = promise->get_future();
    user_internal::PostTask([promise, data, req] {
      promise->set_value(DeliverLocally(req.msg, static_cast<WPARAM>(req.wParam), *data));
    });
    // A program that is ending runs no more tasks: stop waiting as soon as the endpoint stops.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
      if (stopping_ || std::chrono::steady_clock::now() >= deadline) return;
    }
    const Reply reply = result.get();
    Send(fd, &reply, sizeof reply);
  }

  std::mutex mutex_;
  bool running_ = false;
  std::atomic<bool> stopping_{false};
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  fs::path path_;
  std::thread thread_;
};

Endpoint& TheEndpoint() {
  static Endpoint* e = new Endpoint;
  return *e;
}

// EPERM means the process exists but may not be signalled, so it counts as alive. A file name that
// is not a number becomes 0 in atoi and counts as dead; kill with 0 would address the caller's own
// process group.
bool ProcessAlive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// Sends the broadcast to one other process; false when it could not be reached.
bool SendToPeer(const fs::path& sock, UINT msg, WPARAM wParam, const std::vector<BYTE>& data,
                Reply& reply) {
  const auto address = kit::UnixAddress::For(sock);
  if (!address) return false;
  const kit::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  if (!address->ConnectTo(fd.get())) {
    const pid_t pid = static_cast<pid_t>(std::atoi(sock.stem().c_str()));
    if (!ProcessAlive(pid)) unlink(sock.c_str());  // left by a program that was killed
    return false;
  }
  Request req{kMagic, msg, static_cast<std::uint64_t>(wParam), static_cast<std::uint32_t>(data.size()), 0};
  return Send(fd.get(), &req, sizeof req) && Send(fd.get(), data.data(), data.size()) &&
         Receive(fd.get(), &reply, sizeof reply, kReplyTimeoutMs);
}

BroadcastResult Broadcast(UINT msg, WPARAM wParam, const std::vector<BYTE>& data, bool includeSelf) {
  BroadcastResult result;
  std::error_code ec;
  const fs::path own = TheEndpoint().path();
  // Collected before anything is sent, since SendToPeer may remove stale socket files from the
  // folder being listed.
  std::vector<fs::path> peers;
  for (fs::directory_iterator it(SessionDir(), ec), end; !ec && it != end; it.increment(ec)) {
    // The own path is empty if the endpoint was never started, so the process id is compared as
    // well.
    if (it->path().extension() == ".sock" && it->path() != own &&
        it->path().stem() != std::to_string(getpid())) {
      peers.push_back(it->path());
    }
  }
  if (includeSelf) {
    // Windows get a writable buffer; with a copy, their changes do not reach the other processes.
    std::vector<BYTE> copy = data;
    const Reply r = DeliverLocally(msg, wParam, copy);
    result.windowsReached += r.windows;
    result.denied = result.denied || r.denied;
  }
  for (const auto& peer : peers) {
    Reply r{0, 0};
    if (!SendToPeer(peer, msg, wParam, data, r)) continue;
    result.windowsReached += r.windows;
    result.denied = result.denied || r.denied;
  }
  return result;
}

}  // namespace

BroadcastResult BroadcastSystemMessage(UINT msg, WPARAM wParam, const std::vector<BYTE>& data) {
  return Broadcast(msg, wParam, data, true);
}

BOOL ExitWindowsEx(UINT flags, DWORD /*reason*/) {
  const bool force = (flags & EWX_FORCE) != 0;
  // With flags 0x05 the EWX_FORCE bit is set and the query is skipped. Otherwise one denial
  // returns 0 before any WM_ENDSESSION goes out. A process that cannot be reached or does not
  // reply in time does not count as a denial.
  if (!force && Broadcast(WM_QUERYENDSESSION, 0, {}, false).denied) return 0;
  Broadcast(WM_ENDSESSION, 1, {}, false);
  return 1;
}

void EndSessionOnTerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // Blocked here, so every thread started later leaves them to the waiting thread.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    for (;;) {
      int received = 0;
      if (sigwait(&signals, &received) != 0) continue;
      // Window procedures must not run on this waiting thread, so the delivery is queued and takes
      // effect when the message loop next takes an entry.
      user_internal::PostTask([] {
        std::vector<BYTE> none;
        DeliverLocally(WM_ENDSESSION, 1, none);
      });
    }
  }).detach();
}

bool SessionEnded() { return g_sessionEnded; }

void BeginSessionForTests() { g_sessionEnded = false; }

void StartSessionEndpoint() { TheEndpoint().Start(); }
// May be called before the exit handler does so again: a second Stop finds the endpoint not
// running and returns.
void StopSessionEndpoint() { TheEndpoint().Stop(); }
