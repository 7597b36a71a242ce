/*
 * Records cycle durations in nanoseconds, gathers them as counts per microsecond and checks the
 * median read back, for one recorder at a time and for two summed into the same counts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/service/cycle_times.h"

namespace service = tarn::service;

namespace {

struct Case {
  const char* what;
  std::vector<std::uint64_t> cyclesNs;
  // The upper edge of the middle cycle's bucket: 20'500 ns counts in bucket 20, which gives
  // 21'000.
  std::uint64_t medianNs;
};

const Case kCases[] = {
    {"no cycle yet", {}, 0},
    {"cycles within one microsecond", {12'100, 12'300, 12'900}, 13'000},
    {"the middle one of three", {30'000, 10'000, 20'500}, 21'000},
    {"the lower middle of an even count", {1'000, 1'500, 50'000, 60'000}, 2'000},
    {"one stall of a tenth of a second among short cycles", {15'000, 15'000, 100'000'000}, 16'000},
    {"cycles longer than the buckets reach", {5'000'000, 6'000'000, 7'000'000}, 1'024'000},
};

}  // namespace

TEST(CycleTimes, TheMedianIsTheMicrosecondAboveTheMiddleCycle) {
  for (const Case& c : kCases) {
    auto times = std::make_unique<service::CycleTimes>();
    for (const std::uint64_t ns : c.cyclesNs) times->Add(ns);
    // make_unique value-initializes the counts, so they start at zero before AddTo.
    auto counts = std::make_unique<service::CycleTimes::Counts>();
    times->AddTo(*counts);
    EXPECT_EQ(service::MedianCycleNs(*counts), c.medianNs) << c.what;
  }
}

TEST(CycleTimes, TheCardsCountsAddUp) {
  service::CycleTimes fast;
  service::CycleTimes slow;
  for (int i = 0; i < 3; ++i) fast.Add(10'000);
  for (int i = 0; i < 2; ++i) slow.Add(400'000);
  // Must start zeroed, since both AddTo calls accumulate into it.
  service::CycleTimes::Counts counts{};
  fast.AddTo(counts);
  slow.AddTo(counts);
  EXPECT_EQ(counts[10], 3u);
  EXPECT_EQ(counts[400], 2u);
  // The third of five cycles falls in bucket 10, hence 11'000.
  EXPECT_EQ(service::MedianCycleNs(counts), 11'000u);
}
