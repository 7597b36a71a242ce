/*
 * Lets several threads share one stream socket for blocking requests. Call registers a slot on its
 * own stack under a sequence number, sends the frame and sleeps; the reader thread finds the slot
 * by that number, fills it and wakes the caller. The typed methods pack fixed-size records, go
 * through Call and unpack the reply. mutex_ guards the slots, both watches, the handler and the
 * lost flag, while writeMutex_ covers sending alone. Connect hands out a client only after its
 * greeting was answered with kOk.
 */
#include "driver/client/cardclient.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>

#include "driver/protocol/framing.h"
#include "driver/protocol/paths.h"
#include "platform/kit/unique_fd.h"
#include "platform/kit/unix_address.h"
#include "platform/kit/whole_io.h"

namespace tarn::cardclient {
namespace {

// A connected socket, or -1 with errno set: ENOENT or ECONNREFUSED when no service listens,
// EAGAIN when one listens but has not taken connections for the whole wait. Sends wait as long.
int TryConnect(const std::string& path, std::chrono::milliseconds wait) {
  const auto address = kit::UnixAddress::For(path);
  if (!address) {
    errno = ENAMETOOLONG;
    return -1;
  }
  kit::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return -1;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
  // Splits the wait into whole seconds and a rest below one million: 5000 ms gives 5 s and 0 us,
  // 250 ms gives 0 s and 250000 us.
  const timeval timeout{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
  setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  // On success the caller takes over the descriptor; on failure fd closes it on return.
  return address->ConnectTo(fd.get()) ? fd.release() : -1;
}

// kOk, kNoAnswer when the send timed out, kConnectionLost when the connection broke.
std::int32_t Send(int fd, const std::vector<std::uint8_t>& bytes) {
  switch (kit::WriteAll(fd, bytes.data(), bytes.size())) {
    case kit::WriteResult::kDone: return proto::kOk;
    case kit::WriteResult::kWouldBlock: return kNoAnswer;
    case kit::WriteResult::kFailed: break;
  }
  return kConnectionLost;
}

}  // namespace

std::unique_ptr<CardClient> CardClient::Connect(const ConnectOptions& options, std::string* error) {
  std::string path;
  try {
    path = proto::ServiceSocketPath().string();
  } catch (const std::exception& e) {  // a runtime folder that is not ours
    if (error) *error = e.what();
    return nullptr;
  }
  constexpr int kAttempts = 3;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = TryConnect(path, options.replyTime);
    // A service that listens but accepts nobody is already there, so no start is tried and the
    // attempts end.
    if (fd < 0 && errno == EAGAIN) break;
    if (fd < 0 && options.startService) {
      if (!StartService(error)) return nullptr;
      fd = TryConnect(path, options.replyTime);
      if (fd < 0 && errno == EAGAIN) break;
    }
    if (fd < 0) {
      if (!options.startService) {
        if (error) *error = "the card service is not running";
        return nullptr;
      }
      continue;
    }
    std::unique_ptr<CardClient> client(new CardClient(fd, options.replyTime));
    const std::int32_t greeting = client->Greet();
    // Any result other than these two drops the client, which joins its reader and closes the
    // socket, and the next attempt connects afresh.
    if (greeting == proto::kOk) return client;
    if (greeting == kNoAnswer) break;
  }
  if (error) *error = kNoAnswerText;
  return nullptr;
}

CardClient::CardClient(int fd, std::chrono::milliseconds replyTime)
    : fd_(fd), replyTime_(replyTime) {
  // Without a pipe both ends are -1. poll ignores negative descriptors, and the destructor's
  // shutdown of the socket then has to end the reader by itself.
  if (pipe2(stopPipe_, O_CLOEXEC) != 0) stopPipe_[0] = stopPipe_[1] = -1;
  reader_ = std::thread([this] { ReadLoop(); });
}

CardClient::~CardClient() {
  if (stopPipe_[1] >= 0) {
    [[maybe_unused]] auto n = write(stopPipe_[1], "x", 1);
  }
  // Makes a blocked poll or recv return. The descriptors are closed only after the join, because a
  // number closed earlier could be reused elsewhere while the reader still polls it.
  shutdown(fd_, SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  close(fd_);
  if (stopPipe_[0] >= 0) close(stopPipe_[0]);
  if (stopPipe_[1] >= 0) close(stopPipe_[1]);
}

// A connection accepted by a service on its way out is closed without an answer.
std::int32_t CardClient::Greet() {
  proto::HelloRequest hello{static_cast<std::uint32_t>(getpid()), 0};
  proto::HelloReply reply{};
  const std::int32_t status = Call(proto::Op::Hello, &hello, sizeof hello, &reply, sizeof reply);
  // Written only here, before Connect gives the client to anyone, which is why servicePid() can
  // read it without the lock.
  if (status == proto::kOk) servicePid_ = reply.servicePid;
  return status;
}

bool CardClient::connected() const {
  std::lock_guard lock(mutex_);
  return !lost_;
}

bool CardClient::answering() const {
  std::lock_guard lock(mutex_);
  // Looks at watch_ alone, so an unanswered expendable call does not turn this false.
  return watch_.answering();
}

void CardClient::SetNotifyHandler(NotifyHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void CardClient::FailPending() {
  std::lock_guard lock(mutex_);
  lost_ = true;
  // Marks slots done but leaves their payloads as they are. Call reads an empty payload as a lost
  // connection, while a reply that arrived just before the loss is still delivered.
  for (auto& [seq, pending] : pending_) pending->done = true;
  cv_.notify_all();
}

void CardClient::ReadLoop() {
  proto::FrameDecoder decoder;
  std::uint8_t buf[8192];
  for (;;) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Checked before the socket, so a stop request wins over data that is ready at the same time.
    if (fds[1].revents) break;
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    decoder.Append(buf, static_cast<std::size_t>(n));
    proto::Frame frame;
    proto::FrameDecoder::Result result;
    while ((result = decoder.Next(frame)) == proto::FrameDecoder::Result::kFrame) {
      const auto op = static_cast<proto::Op>(frame.header.op);
      {
        std::lock_guard lock(mutex_);
        // Any whole frame counts as a sign of life, be it a notification or a reply whose caller
        // has given up, and ends the back-off of both watches.
        watch_.Answered();
        expendableWatch_.Answered();
      }
      if (op == proto::Op::Notify) {
        proto::NotifyFrame note;
        NotifyHandler handler;
        {
          std::lock_guard lock(mutex_);
          // Copied so that the handler runs without mutex_ and may itself call methods that lock
          // it. It must not wait for a Call, though: the reply would have to be read by this same
          // thread.
          handler = handler_;
        }
        if (handler && proto::DecodeRecord(frame.payload, note)) handler(note);
      } else if (op == proto::Op::Reply) {
        std::lock_guard lock(mutex_);
        // A reply that comes after its caller timed out finds no slot and is dropped.
        if (auto it = pending_.find(frame.header.seq); it != pending_.end()) {
          it->second->payload = std::move(frame.payload);
          it->second->done = true;
          cv_.notify_all();
        }
      }
    }
    // After a bad frame the reader stops decoding and treats the connection as lost.
    if (result == proto::FrameDecoder::Result::kBad) break;
  }
  FailPending();
}

std::int32_t CardClient::Call(proto::Op op, const void* request, std::size_t size, void* reply,
                              std::size_t replySize, Wait wait) {
  Pending pending;
  std::uint32_t seq;
  const auto now = std::chrono::steady_clock::now();
  if (wait <= Wait::zero()) wait = replyTime_;
  // A command still goes out while only expendable calls went unanswered, so that what the user
  // did reaches a slow service; it waits briefly, so that a stopped one hangs nobody.
  const bool expendable = wait < replyTime_;
  // The class is settled before wait is shortened below. With a reply time of 5000 ms, a 50 ms
  // call is expendable, but a command cut to kProbeWait still counts as a command.
  AnswerWatch& watch = expendable ? expendableWatch_ : watch_;
  {
    std::lock_guard lock(mutex_);
    if (lost_) return kConnectionLost;
    if (!watch_.answering() || !expendableWatch_.answering()) wait = std::min(wait, kProbeWait);
    // An expendable call needs leave from both watches, and when watch_ is backing off it uses up
    // that watch's probe too. A refusal by its own watch leaves watch_ untouched.
    if (!watch.MaySend(now) || (expendable && !watch_.MaySend(now))) return kNoAnswer;
    seq = nextSeq_++;
    // Registered before sending, since the reply may arrive before this thread starts to wait.
    pending_[seq] = &pending;
  }
  // Counted from entry, so time spent queuing for writeMutex_ and sending comes out of the wait.
  const auto deadline = now + wait;
  std::int32_t sent;
  {
    // Keeps the frames of different threads from mixing. mutex_ is free meanwhile, so a slow send
    // does not hold up the reader.
    std::lock_guard lock(writeMutex_);
    sent = Send(fd_, proto::EncodeFrame(op, seq, request, size));
  }
  std::unique_lock lock(mutex_);
  const bool answered = sent == proto::kOk && cv_.wait_until(lock, deadline, [&] { return pending.done; });
  // The slot lives on this stack and must leave the map before returning. mutex_ is held from the
  // end of the wait, so the reader cannot touch it in between.
  pending_.erase(seq);
  if (sent == kNoAnswer || (sent == proto::kOk && !answered)) watch.NoAnswer(std::chrono::steady_clock::now());
  if (sent != proto::kOk) return sent;
  if (!answered) return kNoAnswer;
  if (pending.payload.empty()) return kConnectionLost;
  if (pending.payload.size() < sizeof(std::int32_t)) return proto::kBadRequest;
  std::int32_t status;
  std::memcpy(&status, pending.payload.data(), sizeof status);
  // The caller's buffer is written only on an exact size match, and then includes the leading
  // status.
  if (pending.payload.size() == replySize) {
    std::memcpy(reply, pending.payload.data(), replySize);
    return status;
  }
  // An error may come back as a bare StatusReply.
  return status != proto::kOk ? status : proto::kBadRequest;
}

std::int32_t CardClient::GetHardware(proto::HardwareReply& out) {
  return Call(proto::Op::GetHardware, nullptr, 0, &out, sizeof out);
}

std::int32_t CardClient::Config(std::uint32_t code, void* block, std::uint32_t size, Wait wait) {
  proto::ConfigRequest request{code, size, {}};
  // Must precede the copy, as request.data has a fixed size.
  if (size > sizeof request.data) return proto::kBadRequest;
  std::memcpy(request.data, block, size);
  proto::ConfigReply reply{};
  const std::int32_t status = Call(proto::Op::Config, &request, sizeof request, &reply, sizeof reply, wait);
  // block keeps the request's bytes unless the call succeeded with a reply of the same size.
  if (status == proto::kOk && reply.size == size) std::memcpy(block, reply.data, size);
  return status;
}

std::int32_t CardClient::Open(proto::Direction direction, int card, int pair, proto::OpenMode mode,
                              std::uint32_t& handle) {
  proto::OpenRequest request{direction, static_cast<std::uint8_t>(card),
                             static_cast<std::uint8_t>(pair), mode};
  proto::OpenReply reply{};
  const std::int32_t status = Call(proto::Op::Open, &request, sizeof request, &reply, sizeof reply);
  if (status == proto::kOk) handle = reply.handle;
  return status;
}

std::int32_t CardClient::Play(const proto::PlayRequest& request, std::uint32_t& doneInMs) {
  proto::PlayReply reply{};
  const std::int32_t status = Call(proto::Op::Play, &request, sizeof request, &reply, sizeof reply);
  // Set on failure too: it is 0 when no full-size reply came.
  doneInMs = reply.doneInMs;
  return status;
}

std::int32_t CardClient::ResetPlay(std::uint32_t handle) {
  proto::HandleRequest request{handle};
  proto::StatusReply reply{};
  return Call(proto::Op::ResetPlay, &request, sizeof request, &reply, sizeof reply);
}

std::int32_t CardClient::Close(std::uint32_t handle) {
  proto::HandleRequest request{handle};
  proto::StatusReply reply{};
  return Call(proto::Op::Close, &request, sizeof request, &reply, sizeof reply);
}

std::int32_t CardClient::Message(std::uint32_t handle, std::uint32_t message, std::uint32_t param1,
                                 const void* record, void* out, std::uint32_t* outSize) {
  proto::MessageRequest request{handle, message, param1, 0, {}, {}};
  if (record) std::memcpy(request.record, record, sizeof request.record);
  proto::MessageReply reply{};
  const std::int32_t status =
      Call(proto::Op::Message, &request, sizeof request, &reply, sizeof reply);
  // Limits the copy to the 8 bytes out must hold, whatever size the reply names. A failed call
  // reports 0 and leaves out alone.
  const std::uint32_t size = status == proto::kOk ? std::min<std::uint32_t>(reply.size, 8) : 0;
  if (out && size) std::memcpy(out, reply.data, size);
  if (outSize) *outSize = size;
  return status;
}

std::int32_t CardClient::ReadMeters(const std::uint32_t* handles, std::uint32_t count,
                                   proto::MeterReading* readings, Wait wait) {
  if (count > proto::kMaxMeterReads) return proto::kBadRequest;
  proto::ReadMetersRequest request{count, {}};
  std::copy_n(handles, count, request.handles);
  proto::ReadMetersReply reply{};
  const std::int32_t status =
      Call(proto::Op::ReadMeters, &request, sizeof request, &reply, sizeof reply, wait);
  if (status != proto::kOk) return status;
  // Readings pair with handles by position, so a different count is refused and readings stays
  // untouched.
  if (reply.count != count) return proto::kBadRequest;
  std::copy_n(reply.readings, count, readings);
  return status;
}

std::int32_t CardClient::Snapshot(proto::SnapshotReply& out) {
  return Call(proto::Op::Snapshot, nullptr, 0, &out, sizeof out);
}

std::int32_t CardClient::AudioStatus(proto::AudioStatusReply& out) {
  return Call(proto::Op::AudioStatus, nullptr, 0, &out, sizeof out);
}

std::int32_t CardClient::GetValue(int card, int pair, proto::ValueKind kind, std::uint32_t& value) {
  proto::ValueRequest request{static_cast<std::uint8_t>(card), static_cast<std::uint8_t>(pair),
                              kind, 0, 0};
  proto::ValueReply reply{};
  const std::int32_t status =
      Call(proto::Op::GetValue, &request, sizeof request, &reply, sizeof reply);
  if (status == proto::kOk) value = reply.value;
  return status;
}

namespace {
// For requests answered by a bare status. The record goes out as its raw bytes, so Request must be
// a plain protocol struct.
template <typename Request>
std::int32_t CallForStatus(CardClient& client, proto::Op op, const Request& request) {
  proto::StatusReply reply{};
  return client.Call(op, &request, sizeof request, &reply, sizeof reply);
}
// Narrows to a one-byte protocol field: 0 to 255 pass unchanged, and a bool becomes 0 or 1.
std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(v); }
}  // namespace

std::int32_t CardClient::SetValue(int card, int pair, proto::ValueKind kind, std::uint32_t value) {
  return CallForStatus(*this, proto::Op::SetValue,
                       proto::ValueRequest{Byte(card), Byte(pair), kind, 0, value});
}

std::int32_t CardClient::SetSource(int card, int pair, proto::Direction direction,
                                   const proto::SourceSpec& source, std::string* reason) {
  const proto::SourceRequest request{Byte(card), Byte(pair), direction, 0, source};
  proto::SourceReply reply{};
  const std::int32_t status =
      Call(proto::Op::SetSource, &request, sizeof request, &reply, sizeof reply);
  // The text may fill the whole array without a terminator, hence the bounded length. It is set
  // whatever the status, and is empty when no full-size reply came.
  if (reason) *reason = std::string(reply.reason, strnlen(reply.reason, sizeof reply.reason));
  return status;
}

std::int32_t CardClient::SetRecord(int card, int pair, bool on) {
  return CallForStatus(*this, proto::Op::SetRecord,
                       proto::FlagRequest{Byte(card), Byte(pair), Byte(on), 0});
}

std::int32_t CardClient::SetPunch(int card, int pair, bool on) {
  return CallForStatus(*this, proto::Op::SetPunch,
                       proto::FlagRequest{Byte(card), Byte(pair), Byte(on), 0});
}

std::int32_t CardClient::PostState(int card, int pair, std::uint32_t wParam) {
  return CallForStatus(*this, proto::Op::PostState,
                       proto::PostStateRequest{Byte(card), Byte(pair), {}, wParam});
}

std::int32_t CardClient::SetStates(const proto::StatesRequest& states) {
  return CallForStatus(*this, proto::Op::SetStates, states);
}

std::int32_t CardClient::RemoveCard(int card) {
  return CallForStatus(*this, proto::Op::RemoveCard, proto::CardRequest{Byte(card), {}});
}

std::int32_t CardClient::InjectFault(const proto::FaultRequest& fault) {
  return CallForStatus(*this, proto::Op::InjectFault, fault);
}

std::int32_t CardClient::Stop() {
  constexpr auto kStopTimeout = std::chrono::seconds(5);
  proto::StatusReply reply{};
  const std::int32_t status = Call(proto::Op::Stop, nullptr, 0, &reply, sizeof reply);
  if (status != proto::kOk) return status;
  // The reply alone is not the end: this waits until the reader sees the connection close and sets
  // lost_. If that has already happened it returns at once; after five seconds it gives kMmError.
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, kStopTimeout, [&] { return lost_; }) ? proto::kOk : proto::kMmError;
}

}  // namespace tarn::cardclient
