// Injected failures: the next N requests of a message code (optionally on one card and pair) fail
// with a chosen wave API error.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "driver/protocol/protocol.h"

namespace tarn::service {

class FaultTable {
 public:
  void Add(const proto::FaultRequest& fault);
  // The error to answer this request with, taking one from the matching fault; none to go on.
  std::optional<std::int32_t> Take(std::uint32_t message, int card, int pair);
  // Whether a request of the message on a pair of the card may still fail.
  bool Armed(std::uint32_t message, int card) const;

 private:
  std::vector<proto::FaultRequest> faults_;
};

}  // namespace tarn::service
