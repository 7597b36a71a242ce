/*
 * Sorts cycle durations into one-microsecond buckets with atomic counters, then finds the median
 * from plain counts summed over cards.
 */
#include "driver/service/cycle_times.h"

#include <algorithm>
#include <numeric>

namespace tarn::service {

void CycleTimes::Add(std::uint64_t ns) {
  // 2500 ns lands in bucket 2; anything from 1023000 ns up shares the last one.
  const auto bucket = static_cast<std::size_t>(std::min<std::uint64_t>(ns / 1000, kBuckets - 1));
  counts_[bucket].fetch_add(1, std::memory_order_relaxed);
}

void CycleTimes::AddTo(Counts& counts) const {
  for (int b = 0; b < kBuckets; ++b) counts[b] += counts_[b].load(std::memory_order_relaxed);
}

std::uint64_t MedianCycleNs(const CycleTimes::Counts& counts) {
  const std::uint64_t total = std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
  if (total == 0) return 0;
  std::uint64_t below = 0;
  for (int b = 0; b < CycleTimes::kBuckets; ++b) {
    below += counts[b];
    // With one cycle each in buckets 2 and 5, bucket 2 already reaches half: 3000 ns.
    if (2 * below >= total) return 1000 * static_cast<std::uint64_t>(b + 1);
  }
  return 1000 * static_cast<std::uint64_t>(CycleTimes::kBuckets);
}

}  // namespace tarn::service
