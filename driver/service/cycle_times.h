// How long a card's process cycles took, kept as counts per microsecond so that the service can
// tell the median cycle beside the longest one: the longest says what one stall of the processor
// cost, the median what the card's work costs.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>

namespace tarn::service {

class CycleTimes {
 public:
  // Whole microseconds; the last bucket also holds every longer cycle.
  static constexpr int kBuckets = 1024;
  using Counts = std::array<std::uint64_t, kBuckets>;

  // Real-time safe: one relaxed increment.
  void Add(std::uint64_t ns);
  // Adds this card's counts to those of others.
  void AddTo(Counts& counts) const;

 private:
  std::array<std::atomic<std::uint64_t>, kBuckets> counts_{};
};

// The upper end of the microsecond that holds the middle cycle of the counts, in nanoseconds; 0
// when there were none.
std::uint64_t MedianCycleNs(const CycleTimes::Counts& counts);

}  // namespace tarn::service
