// A card's meters in memory shared with the driver module, as a card's hardware meters are
// mapped by its driver: the card service writes one file per card in the machine's runtime
// folder, and driver modules map it read-only.
//
// The file is a ring of slots. Each catch-up of the card's meters (every kMeterPublishPeriod while
// a pair of the card meters, and at every request that reads or changes the card) writes the
// peaks of every metered pair since the catch-up before into the next slot. A reader keeps the
// count of slots it has taken and takes the largest peaks of the slots written since: several
// readers each take every peak once, and nobody's read takes a peak from another. A reader that
// fell more than the ring behind takes the whole ring, the card's metering backlog.
//
// A sequence counter, odd while the service writes a slot, tells a reader that what it copied may
// be torn; it reads again.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "driver/protocol/protocol.h"

namespace tarn::proto {

inline constexpr std::uint32_t kMeterMapMagic = 0x4D4D3854;  // "T8MM"
inline constexpr std::uint32_t kMeterMapVersion = 1;
inline constexpr std::uint32_t kMeterSlots = 512;
inline constexpr std::chrono::milliseconds kMeterPublishPeriod{20};

// The peaks of one catch-up: [direction][pair][left, right].
struct MeterSlot {
  std::atomic<std::uint32_t> peaks[2][kPairsPerCard][2];
};
static_assert(sizeof(MeterSlot) == 2 * kPairsPerCard * 2 * 4);

struct MeterMap {
  // Written before the file gets its name, never again.
  std::uint32_t magic;
  std::uint32_t version;
  std::uint32_t size;
  std::uint32_t card;
  std::atomic<std::uint32_t> sequence;
  // Nonzero while a meter read must reach the service (a fault waits for one, or the card is
  // gone): the read is sent, and only its status is taken from the reply.
  std::atomic<std::uint32_t> askService;
  // Slots written so far; the newest is at (written - 1) % kMeterSlots.
  std::atomic<std::uint64_t> written;
  // CLOCK_MONOTONIC nanoseconds of the newest slot.
  std::atomic<std::int64_t> writtenAtNs;
  MeterSlot slots[kMeterSlots];
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free && std::atomic<std::int64_t>::is_always_lock_free);
static_assert(offsetof(MeterMap, written) == 24 && offsetof(MeterMap, slots) == 40);
static_assert(sizeof(MeterMap) == 40 + kMeterSlots * sizeof(MeterSlot));

std::filesystem::path MeterMapPath(int card);

std::int64_t MonotonicNs();

// The service's side: sets up an empty map of card.
void InitMeterMap(MeterMap& map, int card);
// Writes the next slot (pairs not metered carry 0).
void WriteMeterSlot(MeterMap& map, const std::uint32_t (&peaks)[2][kPairsPerCard][2]);

// The reader's side. Whether the map is one this reader understands, for that card.
bool MeterMapValid(const MeterMap& map, int card);
// The slots written so far, for the start of a reader's count.
std::uint64_t MeterSlotsWritten(const MeterMap& map);
// Takes the largest peaks of a pair in the slots written after the first `taken`, and advances
// taken to the slots written; false when no consistent copy could be had (a writer stopped
// mid-write), taken then unchanged.
bool TakeMeterPeaks(const MeterMap& map, Direction direction, int pair, std::uint64_t& taken,
                    std::uint32_t (&peaks)[2]);

}  // namespace tarn::proto
