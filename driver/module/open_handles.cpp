/*
 * Records what each open handle would need to be set up again, and replays it on a new connection.
 * NoteMessage keeps the metering state and record copies current while messages pass; ReopenAll
 * opens each handle, restarts its metering and adds its records under the new number.
 */
#include "driver/module/open_handles.h"

#include <cstring>
#include <mutex>
#include <set>

#include "driver/module/meter_reads.h"

namespace proto = tarn::proto;

namespace tarndrv {
namespace {

std::mutex g_mutex;
// Not owned: a handle must stay at its address from Keep until Forget.
std::set<ServiceHandle*> g_handles;

struct DirectionMessages {
  std::uint32_t meterStart, meterStop, notifyAdd, notifyRemove;
};
// Indexed by proto::Direction, so the input row must stay at the value of kIn.
constexpr DirectionMessages kMessages[2] = {
    {DM_IN_METER_START, DM_IN_METER_STOP, DM_IN_NOTIFY_ADD, DM_IN_NOTIFY_REMOVE},
    {DM_OUT_METER_START, DM_OUT_METER_STOP, DM_OUT_NOTIFY_ADD, DM_OUT_NOTIFY_REMOVE},
};

void Reopen(tarn::cardclient::CardClient& service, ServiceHandle& h) {
  std::uint32_t id = 0;
  if (service.Open(h.direction, h.card, h.pair, h.mode, id) != proto::kOk) id = 0;
  // A handle that fails to open keeps its metering flag and records, so a later ReopenAll can
  // still restore it.
  h.id = id;
  if (id == 0) return;
  const DirectionMessages& m = kMessages[h.direction];
  std::uint8_t reply[8] = {};
  std::uint32_t got = 0;
  if (h.metering && service.Message(id, m.meterStart, 0, nullptr, reply, &got) == proto::kOk) {
    MeterStarted(id, h, reply, got);
  }
  for (const auto& [address, record] : h.records) {
    service.Message(id, m.notifyAdd, address, record.data(), nullptr, nullptr);
  }
}

}  // namespace

void Keep(ServiceHandle& handle) {
  std::lock_guard lock(g_mutex);
  g_handles.insert(&handle);
}

void Forget(ServiceHandle& handle) {
  std::lock_guard lock(g_mutex);
  g_handles.erase(&handle);
}

void NoteMessage(ServiceHandle& handle, std::uint32_t message, std::uint32_t address, const void* record) {
  const DirectionMessages& m = kMessages[handle.direction];
  std::lock_guard lock(g_mutex);
  if (message == m.meterStart || message == m.meterStop) {
    handle.metering = message == m.meterStart;
  } else if (message == m.notifyAdd && record != nullptr) {
    // Copied, so a replay does not read the program's memory; adding the same address again
    // overwrites the copy.
    std::memcpy(handle.records[address].data(), record, proto::kNotifyRecordSize);
  } else if (message == m.notifyRemove) {
    handle.records.erase(address);
  }
}

void ReopenAll(tarn::cardclient::CardClient& service) {
  std::lock_guard lock(g_mutex);
  // All old numbers go first: a new number may be one that another handle had.
  ForgetAllMeters();
  for (ServiceHandle* h : g_handles) Reopen(service, *h);
}

}  // namespace tarndrv
