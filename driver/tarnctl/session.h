// What every tarnctl command works with: its options, its output, and the card service, which is
// reached (and started) only when the command gets that far.
#pragma once
#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include "driver/client/cardclient.h"

namespace tarnctl {

// Thrown when the service cannot be reached or refuses a request: message and exit 1.
struct ServiceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Session {
 public:
  explicit Session(bool json) : json_(json) {}

  bool json() const { return json_; }
  // Connected client; starts the service when start is set. Throws ServiceError.
  tarn::cardclient::CardClient& client(bool start = true);
  // Throws ServiceError unless status is kOk.
  static void Check(std::int32_t status, const std::string& what);

 private:
  bool json_;
  std::unique_ptr<tarn::cardclient::CardClient> client_;
};

std::string StatusText(std::int32_t status);

}  // namespace tarnctl
