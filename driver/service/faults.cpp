/*
 * Keeps armed faults in the order they were added and spends them one matching request at a time.
 */
#include "driver/service/faults.h"

namespace tarn::service {
namespace {

bool Matches(std::uint8_t wanted, int actual) {
  return wanted == proto::kAnyCardOrPair || wanted == actual;
}

}  // namespace

void FaultTable::Add(const proto::FaultRequest& fault) {
  // Take decrements before it tests for zero, so a zero count must never enter the list.
  if (fault.count > 0) faults_.push_back(fault);
}

std::optional<std::int32_t> FaultTable::Take(std::uint32_t message, int card, int pair) {
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->message != message || !Matches(it->card, card) || !Matches(it->pair, pair)) continue;
    // Copied first, because erasing the spent entry invalidates the iterator.
    const std::int32_t error = it->error;
    if (--it->count == 0) faults_.erase(it);
    return error;
  }
  return std::nullopt;
}

// Ignores the pair and uses nothing up.
bool FaultTable::Armed(std::uint32_t message, int card) const {
  for (const proto::FaultRequest& fault : faults_) {
    if (fault.message == message && Matches(fault.card, card)) return true;
  }
  return false;
}

}  // namespace tarn::service
