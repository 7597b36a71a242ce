// The handles programs hold on the card service, kept by the module so that they outlive the
// service: when the module connects anew (the service ended or was killed and a new one started),
// each handle is opened again on the new service with its metering and its notification records,
// and goes on under its new number, so that programs keep using the handles they hold.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>

#include "driver/client/cardclient.h"

namespace tarndrv {

struct ServiceHandle {
  tarn::proto::Direction direction;
  int card;
  int pair;
  tarn::proto::OpenMode mode;
  // The service's number on the current connection; 0 while the handle could not be opened again.
  std::atomic<std::uint32_t> id{0};
  bool metering = false;
  // Registered NotifyRecords by their 16:16 address.
  std::map<std::uint32_t, std::array<std::uint8_t, tarn::proto::kNotifyRecordSize>> records;
};

// From a successful open until the close.
void Keep(ServiceHandle& handle);
void Forget(ServiceHandle& handle);
// What a message that succeeded changed: metering started or stopped, a record added or removed.
void NoteMessage(ServiceHandle& handle, std::uint32_t message, std::uint32_t address, const void* record);

// Opens every kept handle again on a new connection.
void ReopenAll(tarn::cardclient::CardClient& service);

}  // namespace tarndrv
