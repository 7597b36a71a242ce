// A connection to the card service of the current machine root.
//
// Calls are synchronous and thread-safe: each sends one request and waits for its reply. A reader
// thread receives the replies and hands notifications to the handler, on that thread. When the
// service goes away every pending and later call fails with kConnectionLost; a call that gets no
// reply in time fails with kNoAnswer, so that a service that hangs never hangs its clients. After
// such a call the connection backs off (AnswerWatch): calls fail with kNoAnswer at once, without
// being sent, until the service answers again, except one per back-off interval, which waits at
// most kProbeWait. A call with a shorter wait than the reply time (a meter read) backs off only
// such calls; a command then still goes out and waits at most kProbeWait.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/client/answer_watch.h"
#include "driver/protocol/protocol.h"

namespace tarn::cardclient {

// Results of the client itself, beside the service's proto::Status codes.
inline constexpr std::int32_t kConnectionLost = -1;
inline constexpr std::int32_t kNoAnswer = -2;  // no reply within the connection's reply time
inline constexpr const char* kNoAnswerText = "the card service does not answer";
// How long a request sent to a service that did not answer waits for its reply.
inline constexpr std::chrono::milliseconds kProbeWait{100};
// A call's wait for its reply; zero means the connection's reply time.
using Wait = std::chrono::milliseconds;

struct ConnectOptions {
  // Start the service from Tarndrv.VXD in the system directory when it is not running.
  bool startService = true;
  // How long a request waits for its reply (and for the service to take the connection).
  std::chrono::milliseconds replyTime{5000};
};

class CardClient {
 public:
  using NotifyHandler = std::function<void(const proto::NotifyFrame&)>;

  // Connects (starting the service as the options say); null with *error set when it cannot.
  static std::unique_ptr<CardClient> Connect(const ConnectOptions& options = {},
                                             std::string* error = nullptr);
  ~CardClient();
  CardClient(const CardClient&) = delete;
  CardClient& operator=(const CardClient&) = delete;

  bool connected() const;
  std::uint32_t servicePid() const { return servicePid_; }

  // Called on the reader thread for every notification; set it before registering records.
  void SetNotifyHandler(NotifyHandler handler);

  // One request; the reply payload (status first) lands in reply. Returns the status of the reply,
  // kConnectionLost, kNoAnswer, or proto::kBadRequest for a reply of unexpected size.
  std::int32_t Call(proto::Op op, const void* request, std::size_t size, void* reply,
                    std::size_t replySize, Wait wait = {});
  // Whether the service answered the last request (or none has gone unanswered yet).
  bool answering() const;

  // Typed requests.
  std::int32_t GetHardware(proto::HardwareReply& out);
  // Runs a configuration word: block is the request and receives the reply (size bytes).
  std::int32_t Config(std::uint32_t code, void* block, std::uint32_t size, Wait wait = {});
  std::int32_t Open(proto::Direction direction, int card, int pair, proto::OpenMode mode,
                    std::uint32_t& handle);
  std::int32_t Close(std::uint32_t handle);
  // A driver message; record is the 14-byte NotifyRecord for NOTIFY_ADD (else null). The reply
  // bytes (0, 4 or 8) are copied to out, which must hold 8 bytes; *outSize receives their count.
  std::int32_t Message(std::uint32_t handle, std::uint32_t message, std::uint32_t param1,
                       const void* record, void* out, std::uint32_t* outSize);

  // The meter read of count handles (at most proto::kMaxMeterReads) in one request; readings
  // receives one entry per handle.
  std::int32_t ReadMeters(const std::uint32_t* handles, std::uint32_t count, proto::MeterReading* readings,
                          Wait wait = {});

  // Queues a block of a played stream; doneInMs receives when all the handle was given has played.
  std::int32_t Play(const proto::PlayRequest& request, std::uint32_t& doneInMs);
  std::int32_t ResetPlay(std::uint32_t handle);

  std::int32_t Snapshot(proto::SnapshotReply& out);
  std::int32_t AudioStatus(proto::AudioStatusReply& out);
  std::int32_t GetValue(int card, int pair, proto::ValueKind kind, std::uint32_t& value);
  std::int32_t SetValue(int card, int pair, proto::ValueKind kind, std::uint32_t value);
  // A file the service cannot play is refused with kBadSource and the reason in *reason.
  std::int32_t SetSource(int card, int pair, proto::Direction direction,
                         const proto::SourceSpec& source, std::string* reason = nullptr);
  std::int32_t SetRecord(int card, int pair, bool on);
  std::int32_t SetPunch(int card, int pair, bool on);
  std::int32_t PostState(int card, int pair, std::uint32_t wParam);
  std::int32_t SetStates(const proto::StatesRequest& states);
  std::int32_t RemoveCard(int card);
  std::int32_t InjectFault(const proto::FaultRequest& fault);
  // Returns once the service has saved its state and given up its socket.
  std::int32_t Stop();

 private:
  CardClient(int fd, std::chrono::milliseconds replyTime);
  std::int32_t Greet();
  void ReadLoop();
  void FailPending();

  struct Pending {
    bool done = false;
    std::vector<std::uint8_t> payload;
  };

  int fd_;
  std::chrono::milliseconds replyTime_;
  std::uint32_t servicePid_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::mutex writeMutex_;
  std::map<std::uint32_t, Pending*> pending_;
  std::uint32_t nextSeq_ = 1;
  bool lost_ = false;
  AnswerWatch watch_;
  // Calls that wait less than the reply time (meter reads) are expendable: their missing replies
  // say only that the service is slow, and back off only the expendable calls.
  AnswerWatch expendableWatch_;
  NotifyHandler handler_;
  std::thread reader_;
  int stopPipe_[2] = {-1, -1};
};

// Starts the card service installed in the system directory and waits until it listens (or has
// found another instance); false with *error set when there is none or it does not come up.
bool StartService(std::string* error);

}  // namespace tarn::cardclient
