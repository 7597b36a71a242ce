// The ring of a card's shared meters, written as the card service writes it and read as driver
// modules read it: every reader takes every peak once, whatever the others do.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "driver/protocol/meter_map.h"

namespace proto = tarn::proto;

namespace {

struct Map {
  Map() { proto::InitMeterMap(*map, 2); }
  // One slot in which only input pair `pair` has a peak (left, right).
  void Write(int pair, std::uint32_t left, std::uint32_t right) {
    std::uint32_t peaks[2][proto::kPairsPerCard][2] = {};
    peaks[proto::kIn][pair][0] = left;
    peaks[proto::kIn][pair][1] = right;
    proto::WriteMeterSlot(*map, peaks);
  }
  std::unique_ptr<proto::MeterMap> map = std::make_unique<proto::MeterMap>();
};

struct Reader {
  explicit Reader(const Map& map, int pairIndex = 1) : m(map), pair(pairIndex), taken(proto::MeterSlotsWritten(*map.map)) {}
  std::pair<std::uint32_t, std::uint32_t> Take() {
    std::uint32_t peaks[2] = {99, 99};
    EXPECT_TRUE(proto::TakeMeterPeaks(*m.map, proto::kIn, pair, taken, peaks));
    return {peaks[0], peaks[1]};
  }
  const Map& m;
  int pair;
  std::uint64_t taken;
};

using Peaks = std::pair<std::uint32_t, std::uint32_t>;

TEST(MeterMap, EachReaderTakesTheLargestPeaksSinceItsOwnLastTake) {
  Map m;
  Reader early(m);
  m.Write(1, 300, 20);
  Reader late(m);  // starts after the first slot: it never sees it
  m.Write(1, 100, 200);
  m.Write(2, 5000, 5000);  // another pair's peaks are not this one's
  EXPECT_EQ(early.Take(), Peaks(300, 200));
  EXPECT_EQ(early.Take(), Peaks(0, 0)) << "a peak is taken once";
  m.Write(1, 7, 8);
  EXPECT_EQ(late.Take(), Peaks(100, 200)) << "the other reader's take took nothing from this one";
  EXPECT_EQ(early.Take(), Peaks(7, 8));
  EXPECT_EQ(late.Take(), Peaks(0, 0));
}

TEST(MeterMap, AReaderPastTheRingTakesTheWholeRing) {
  Map m;
  Reader reader(m);
  m.Write(1, 9999, 9999);  // overwritten by the time it is read
  for (std::uint32_t i = 0; i < proto::kMeterSlots; ++i) m.Write(1, i, i + 1);
  EXPECT_EQ(reader.Take(), Peaks(proto::kMeterSlots - 1, proto::kMeterSlots));
  EXPECT_EQ(reader.taken, proto::kMeterSlots + 1);
}

TEST(MeterMap, OnlyAWholeMapOfItsCardAndVersionIsTaken) {
  Map m;
  EXPECT_TRUE(proto::MeterMapValid(*m.map, 2));
  EXPECT_FALSE(proto::MeterMapValid(*m.map, 1));
  const struct {
    std::uint32_t proto::MeterMap::*field;
    std::uint32_t value;
  } spoiled[] = {{&proto::MeterMap::magic, 0}, {&proto::MeterMap::version, 2}, {&proto::MeterMap::size, 40}};
  for (const auto& s : spoiled) {
    Map bad;
    (*bad.map).*s.field = s.value;
    EXPECT_FALSE(proto::MeterMapValid(*bad.map, 2)) << s.value;
  }
}

// A reader racing the writer never gets a torn slot: both channels of a slot carry the same
// value, and the values only grow, so every take must be a pair of equal values above the last.
// A take may find no whole copy (the writer was away mid-write); it then leaves its count.
TEST(MeterMap, ATakeDuringAWriteReadsAgain) {
  Map m;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (std::uint32_t v = 1; v < 20000; ++v) {
      m.Write(1, v, v);
      std::this_thread::yield();
    }
    done = true;
  });
  std::uint64_t taken = 0;
  std::uint32_t last = 0;
  int torn = 0;
  int backwards = 0;
  while (!done) {
    const std::uint64_t before = taken;
    std::uint32_t peaks[2] = {};
    if (!proto::TakeMeterPeaks(*m.map, proto::kIn, 1, taken, peaks)) {
      backwards += taken != before;
      continue;
    }
    if (peaks[0] == 0) continue;
    torn += peaks[0] != peaks[1];
    backwards += peaks[0] <= last;
    last = peaks[0];
  }
  writer.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(backwards, 0);
  EXPECT_GT(last, 0u);
}

}  // namespace
