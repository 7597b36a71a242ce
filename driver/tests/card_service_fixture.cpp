/*
 * Gives each test a card service of its own and short helpers for talking to it. The constructor
 * installs the service, Connect starts it when needed and notes its process id, and the destructor
 * first asks it to stop, then kills any noted process that is still alive. NotifyLog gathers
 * notifications under a lock.
 */
#include "driver/tests/card_service_fixture.h"

#include <signal.h>

#include <fstream>
#include <stdexcept>

#include "platform/files/machine.h"
#include "testsupport/wait.h"

namespace tarn::test {

CardServiceTest::CardServiceTest() {
  // Long enough for any test, short enough that a service left by a crashed test goes soon.
  setenv("TARN_CARD_IDLE_MS", "5000", 1);
  // Comes after the idle time is set, so the variable is in place before anything can start the
  // service.
  InstallCardService();
}

CardServiceTest::~CardServiceTest() {
  StopService();
  for (std::uint32_t pid : pids_) {
    if (ProcessAlive(pid)) kill(static_cast<pid_t>(pid), SIGKILL);
  }
}

std::unique_ptr<cardclient::CardClient> CardServiceTest::Connect() {
  std::string error;
  auto client = cardclient::CardClient::Connect({}, &error);
  // Thrown, the failure ends the test where a null client would crash it.
  if (!client) throw std::runtime_error("no card service: " + error);
  EXPECT_GT(client->servicePid(), 0u);
  // A test that restarts the service has several ids here, and the destructor goes through them
  // all.
  pids_.push_back(client->servicePid());
  return client;
}

// Connects without starting, so that no service is launched merely to be stopped; if none answers
// there is nothing to do. The process id is read before the client is released, since the wait
// needs it. Tests that restart the service rely on this wait to reach a new process with the next
// Connect.
void CardServiceTest::StopService() {
  cardclient::ConnectOptions options;
  options.startService = false;
  if (auto client = cardclient::CardClient::Connect(options)) {
    const std::uint32_t pid = client->servicePid();
    client->Stop();
    client.reset();
    testsupport::WaitFor([&] { return !ProcessAlive(pid); });
  }
}

void CardServiceTest::WriteHardwareIni(const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is written out before the
  // function returns.
  std::ofstream(machine::Root() / "hardware.ini") << text;
}

// The handler keeps a pointer to this log, so the log must live for as long as the client may call
// it.
NotifyLog::NotifyLog(cardclient::CardClient& client) {
  client.SetNotifyHandler([this](const proto::NotifyFrame& frame) {
    std::lock_guard lock(mutex_);
    frames_.push_back(frame);
  });
}

// The copy is made while the lock is held; the caller can walk through it while more frames
// arrive.
std::vector<proto::NotifyFrame> NotifyLog::frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

std::size_t NotifyLog::size() const {
  std::lock_guard lock(mutex_);
  return frames_.size();
}

// EXPECT does not end the test, so a failed open is reported and the caller carries on with the
// handle as it stands.
std::uint32_t OpenControl(cardclient::CardClient& client, proto::Direction direction, int card,
                          int pair) {
  std::uint32_t handle = 0;
  EXPECT_EQ(client.Open(direction, card, pair, proto::kControl, handle), proto::kOk);
  return handle;
}

// Without an out buffer the reply goes to a scratch array, so callers that want only the status
// can leave it out.
std::int32_t Send(cardclient::CardClient& client, std::uint32_t handle, std::uint32_t message,
                  std::uint32_t param1, void* out) {
  std::uint8_t scratch[8];
  return client.Message(handle, message, param1, nullptr, out ? out : scratch, nullptr);
}

// The direction selects the input or output form of the message and has to match the handle.
std::int32_t Register(cardclient::CardClient& client, std::uint32_t handle, proto::Direction direction,
                      std::uint32_t address, std::uint16_t kind, std::uint16_t window,
                      std::uint16_t message, std::uint32_t postParam) {
  const NotifyRecord record{kind, window, message, postParam, {}};
  return client.Message(handle,
                        direction == proto::kIn ? DM_IN_NOTIFY_ADD : DM_OUT_NOTIFY_ADD,
                        address, &record, nullptr, nullptr);
}

}  // namespace tarn::test
