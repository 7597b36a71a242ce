#include "driver/module/meter_reads.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "driver/module/connection.h"

namespace proto = tarn::proto;

namespace tarndrv {
namespace {

// A reading fetched for a handle that has not asked for it yet.
struct Unread {
  bool held = false;
  proto::MeterReading reading{};
};

std::mutex& Lock() {
  static std::mutex mutex;
  return mutex;
}

std::map<std::uint32_t, Unread>& Metering() {
  static std::map<std::uint32_t, Unread> handles;
  return handles;
}

// A second reading before the first was taken: the peaks since the last read are the larger ones.
void Hold(Unread& unread, const proto::MeterReading& reading) {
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

}  // namespace

void MeterStarted(std::uint32_t handle) {
  std::lock_guard lock(Lock());
  Metering().try_emplace(handle);
}

void MeterStopped(std::uint32_t handle) {
  std::lock_guard lock(Lock());
  Metering().erase(handle);
}

std::int32_t ReadMeter(tarn::cardclient::CardClient& service, std::uint32_t handle, std::uint32_t message,
                       std::uint32_t peaks[2]) {
  std::lock_guard lock(Lock());
  auto& metering = Metering();
  if (auto it = metering.find(handle); it != metering.end() && it->second.held) {
    it->second.held = false;
    std::copy_n(it->second.reading.peaks, 2, peaks);
    return it->second.reading.status;
  }
  std::vector<std::uint32_t> handles{handle};
  for (const auto& [other, unread] : metering) {
    if (other != handle && handles.size() < proto::kMaxMeterReads) handles.push_back(other);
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

}  // namespace tarndrv
