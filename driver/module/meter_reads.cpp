#include "driver/module/meter_reads.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "driver/module/connection.h"
#include "driver/module/mapped_meters.h"

namespace proto = tarn::proto;

namespace tarndrv {
namespace {

// A map whose newest slot is older than this is not being kept up (the service is busy, or gone).
constexpr std::int64_t kStaleNs =
    std::chrono::duration_cast<std::chrono::nanoseconds>(proto::kMeterPublishPeriod + std::chrono::milliseconds(10))
        .count();

struct Metered {
  // Read from the card's meter map, which holds `taken` slots this handle has had.
  const proto::MeterMap* map = nullptr;
  proto::Direction direction = proto::kIn;
  int pair = 0;
  std::uint64_t taken = 0;
  // Read by request: a reading fetched for the handle that it has not asked for yet.
  bool held = false;
  proto::MeterReading reading{};
};

std::mutex& Lock() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::uint32_t, Metered>& Metering() {
  static std::map<std::uint32_t, Metered> handles;
  return handles;
}

// A second reading before the first was taken: the peaks since the last read are the larger ones.
void Hold(Metered& unread, const proto::MeterReading& reading) {
  if (unread.held && unread.reading.status == proto::kOk && reading.status == proto::kOk) {
    for (int i = 0; i < 2; ++i) unread.reading.peaks[i] = std::max(unread.reading.peaks[i], reading.peaks[i]);
  } else {
    unread.reading = reading;
  }
  unread.held = true;
}

std::int32_t ReadOne(tarn::cardclient::CardClient& service, std::uint32_t handle, std::uint32_t message,
                     std::uint32_t peaks[2]) {
  std::uint8_t reply[8] = {};
  std::uint32_t got = 0;
  const auto status = service.Message(handle, message, 0, nullptr, reply, &got);
  if (status == proto::kOk) std::memcpy(peaks, reply, std::min<std::uint32_t>(got, sizeof reply));
  return status;
}

std::int32_t ReadMapped(tarn::cardclient::CardClient& service, std::uint32_t handle, Metered& metered,
                        std::uint32_t peaks[2]) {
  const proto::MeterMap& map = *metered.map;
  const bool stale = proto::MonotonicNs() - map.writtenAtNs.load(std::memory_order_relaxed) > kStaleNs;
  if (stale || map.askService.load(std::memory_order_acquire) != 0) {
    // The request brings the map up to now; its own peaks are in the map as well.
    proto::MeterReading reading{};
    const auto status = service.ReadMeters(&handle, 1, &reading, kMeterReplyTime);
    if (status != proto::kOk) return status;
    if (reading.status != proto::kOk) return reading.status;
  }
  std::uint32_t taken[2] = {};
  // A service stopped in the middle of a write: the peaks wait in the map for the next read.
  if (!proto::TakeMeterPeaks(map, metered.direction, metered.pair, metered.taken, taken)) return proto::kMmError;
  std::copy_n(taken, 2, peaks);
  return proto::kOk;
}

std::int32_t ReadRequested(tarn::cardclient::CardClient& service, std::uint32_t handle, std::uint32_t message,
                           std::uint32_t peaks[2]) {
  auto& metering = Metering();
  if (auto it = metering.find(handle); it != metering.end() && it->second.held) {
    it->second.held = false;
    std::copy_n(it->second.reading.peaks, 2, peaks);
    return it->second.reading.status;
  }
  std::vector<std::uint32_t> handles{handle};
  for (const auto& [other, metered] : metering) {
    if (other != handle && metered.map == nullptr && handles.size() < proto::kMaxMeterReads) handles.push_back(other);
  }
  std::vector<proto::MeterReading> readings(handles.size());
  const auto status = service.ReadMeters(handles.data(), static_cast<std::uint32_t>(handles.size()), readings.data(),
                                         kMeterReplyTime);
  // A card service that predates the request answers the single message.
  if (status == proto::kUnknownOp) return ReadOne(service, handle, message, peaks);
  if (status != proto::kOk) return status;
  for (std::size_t i = 1; i < handles.size(); ++i) Hold(metering[handles[i]], readings[i]);
  std::copy_n(readings[0].peaks, 2, peaks);
  return readings[0].status;
}

}  // namespace

void MeterStarted(std::uint32_t handle, const ServiceHandle& pair, const std::uint8_t* reply, std::uint32_t got) {
  std::lock_guard lock(Lock());
  // A second start changes nothing: the service goes on metering as it did.
  auto [it, added] = Metering().try_emplace(handle);
  if (!added) return;
  Metered& metered = it->second;
  metered.direction = pair.direction;
  metered.pair = pair.pair;
  if (reply != nullptr && got == sizeof metered.taken) {
    metered.map = MeterMapOf(pair.card);
    std::memcpy(&metered.taken, reply, sizeof metered.taken);
  }
}

void MeterStopped(std::uint32_t handle) {
  std::lock_guard lock(Lock());
  Metering().erase(handle);
  // The maps are mapped again by the next start; a program whose meter windows have closed
  // keeps none of their pages.
  if (Metering().empty()) ForgetMeterMaps();
}

void ForgetAllMeters() {
  std::lock_guard lock(Lock());
  Metering().clear();
  ForgetMeterMaps();
}

std::int32_t ReadMeter(tarn::cardclient::CardClient& service, std::uint32_t handle, std::uint32_t message,
                       std::uint32_t peaks[2]) {
  std::lock_guard lock(Lock());
  auto it = Metering().find(handle);
  if (it != Metering().end() && it->second.map != nullptr) return ReadMapped(service, handle, it->second, peaks);
  return ReadRequested(service, handle, message, peaks);
}

}  // namespace tarndrv
