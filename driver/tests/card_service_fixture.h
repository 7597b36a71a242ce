// A card service installed into a fresh machine root for each test, and stopped by its process id
// at the end.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/client/cardclient.h"
#include "driver/tests/service_install.h"
#include "testsupport/temp_root.h"

namespace tarn::test {


class CardServiceTest : public ::testing::Test {
 protected:
  CardServiceTest();
  ~CardServiceTest() override;

  // A new client of the service (started when needed); fails the test when there is none.
  std::unique_ptr<cardclient::CardClient> Connect();
  // Stops the running service and waits until its process is gone.
  void StopService();
  void WriteHardwareIni(const std::string& text);

  testsupport::TempMachineRoot root_;
  std::vector<std::uint32_t> pids_;  // every service process seen, stopped at the end
};

// Collects the notifications a client receives.
class NotifyLog {
 public:
  explicit NotifyLog(cardclient::CardClient& client);
  std::vector<proto::NotifyFrame> frames() const;
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<proto::NotifyFrame> frames_;
};

// Opens a control handle and fails the test if it cannot.
std::uint32_t OpenControl(cardclient::CardClient& client, proto::Direction direction, int card,
                          int pair);
// Sends a driver message and returns its status; the reply data lands in out (8 bytes).
std::int32_t Send(cardclient::CardClient& client, std::uint32_t handle, std::uint32_t message,
                  std::uint32_t param1 = 0, void* out = nullptr);
// Registers a notification record at address on the handle.
std::int32_t Register(cardclient::CardClient& client, std::uint32_t handle, proto::Direction direction,
                      std::uint32_t address, std::uint16_t kind, std::uint16_t window,
                      std::uint16_t message, std::uint32_t postParam);

}  // namespace tarn::test
