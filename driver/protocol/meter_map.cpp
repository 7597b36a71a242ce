/*
 * Passes meter peaks from one writer to many readers through a ring of slots, without locks.
 * WriteMeterSlot makes sequence odd, fills the next slot and makes it even again; TakeMeterPeaks
 * reads between two looks at sequence and tries again if they differ. Each reader holds its own
 * taken count, so reading changes nothing in the map.
 */
#include "driver/protocol/meter_map.h"

#include <time.h>

#include <algorithm>
#include <string>
#include <thread>

#include "platform/files/machine.h"

namespace tarn::proto {

// Cards count from 0 but file names from 1: card 0 gets cardmeters1.map.
std::filesystem::path MeterMapPath(int card) {
  return machine::RuntimeDir() / ("cardmeters" + std::to_string(card + 1) + ".map");
}

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void InitMeterMap(MeterMap& map, int card) {
  map.magic = kMeterMapMagic;
  map.version = kMeterMapVersion;
  map.size = sizeof(MeterMap);
  map.card = static_cast<std::uint32_t>(card);
  // Even, so a reader does not take the empty map for one being written.
  map.sequence.store(0, std::memory_order_relaxed);
  map.askService.store(0, std::memory_order_relaxed);
  map.written.store(0, std::memory_order_relaxed);
  map.writtenAtNs.store(MonotonicNs(), std::memory_order_relaxed);
  for (MeterSlot& slot : map.slots) {
    for (auto& direction : slot.peaks)
      for (auto& pair : direction)
        for (auto& peak : pair) peak.store(0, std::memory_order_relaxed);
  }
}

// Separate loads and stores of sequence and written allow only one writer at a time.
void WriteMeterSlot(MeterMap& map, const std::uint32_t (&peaks)[2][kPairsPerCard][2]) {
  const std::uint32_t sequence = map.sequence.load(std::memory_order_relaxed);
  map.sequence.store(sequence + 1, std::memory_order_relaxed);
  // Keeps the odd sequence ahead of the slot stores; otherwise a reader could see new peaks under
  // the old even count.
  std::atomic_thread_fence(std::memory_order_release);
  const std::uint64_t written = map.written.load(std::memory_order_relaxed);
  MeterSlot& slot = map.slots[written % kMeterSlots];
  for (int d = 0; d < 2; ++d)
    for (int p = 0; p < kPairsPerCard; ++p)
      for (int c = 0; c < 2; ++c) slot.peaks[d][p][c].store(peaks[d][p][c], std::memory_order_relaxed);
  map.written.store(written + 1, std::memory_order_relaxed);
  map.writtenAtNs.store(MonotonicNs(), std::memory_order_relaxed);
  map.sequence.store(sequence + 2, std::memory_order_release);
}

bool MeterMapValid(const MeterMap& map, int card) {
  return map.magic == kMeterMapMagic && map.version == kMeterMapVersion && map.size == sizeof(MeterMap) &&
         map.card == static_cast<std::uint32_t>(card);
}

std::uint64_t MeterSlotsWritten(const MeterMap& map) {
  return map.written.load(std::memory_order_acquire);
}

// With nothing new since taken, the peaks are 0 and the result is still true.
bool TakeMeterPeaks(const MeterMap& map, Direction direction, int pair, std::uint64_t& taken,
                    std::uint32_t (&peaks)[2]) {
  // A writer takes microseconds per slot; the tries give it the processor back in between, and
  // only fail when it stopped mid-write.
  constexpr int kTries = 1000;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (attempt > 0) std::this_thread::yield();
    const std::uint32_t before = map.sequence.load(std::memory_order_acquire);
    if (before & 1) continue;
    // With 600 written and 50 taken, reading starts at 88 (600 - 512); with 10 written, the min
    // stops the subtraction at 0.
    const std::uint64_t written = map.written.load(std::memory_order_relaxed);
    // Slots past the ring's reach are gone: the ring is what is left of them.
    const std::uint64_t from = std::max(taken, written - std::min<std::uint64_t>(written, kMeterSlots));
    std::uint32_t found[2] = {0, 0};
    for (std::uint64_t n = from; n < written; ++n) {
      const auto& slot = map.slots[n % kMeterSlots].peaks[direction][pair];
      for (int c = 0; c < 2; ++c) found[c] = std::max(found[c], slot[c].load(std::memory_order_relaxed));
    }
    // Keeps the slot loads before the second look at sequence, so an unchanged count proves no
    // write overlapped them.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (map.sequence.load(std::memory_order_relaxed) != before) continue;
    peaks[0] = found[0];
    peaks[1] = found[1];
    taken = written;
    return true;
  }
  return false;
}

}  // namespace tarn::proto
