/*
 * Keeps a flat list of registrations, at most one per client and address, and turns a change into
 * one frame for each matching record. Fire hands the frames to the caller's sink in the order of
 * registration.
 */
#include "driver/service/notifications.h"

#include <algorithm>

namespace tarn::service {

bool NotificationTable::KnownKind(std::uint16_t kind) {
  return kind == NOTIFY_INPUT_STATE || kind == NOTIFY_OUT_LEVEL ||
         kind == NOTIFY_OUT_MUTE || kind == NOTIFY_ROUTE;
}

void NotificationTable::Add(ClientId client, std::uint32_t address, int card, int pair,
                            const NotifyRecord& record) {
  // The old record goes even if it was for another card or pair; the new one joins at the end.
  Remove(client, address);
  registrations_.push_back({client, address, card, pair, record});
}

bool NotificationTable::Remove(ClientId client, std::uint32_t address) {
  const auto removed = std::erase_if(registrations_, [&](const Registration& r) {
    // Addresses are compared per client, as two clients may use the same number.
    return r.client == client && r.address == address;
  });
  return removed > 0;
}

void NotificationTable::RemoveClient(ClientId client) {
  std::erase_if(registrations_, [&](const Registration& r) { return r.client == client; });
}

void NotificationTable::Fire(std::uint16_t kind, int card, int pair, std::uint32_t wParam,
                             const Sink& sink) const {
  for (const auto& r : registrations_) {
    // The mask is compared whole, not bit by bit, so a record matches one kind at most.
    if (r.record.EventMask != kind || r.card != card || r.pair != pair) continue;
    proto::NotifyFrame frame{};
    frame.window16 = r.record.Window16;
    frame.message = r.record.MessageId;
    frame.wParam = kind == NOTIFY_INPUT_STATE ? wParam : 0;
    frame.lParam = r.record.PostParam;
    frame.address = r.address;
    frame.eventMask = kind;
    frame.card = static_cast<std::uint8_t>(card);
    frame.pair = static_cast<std::uint8_t>(pair);
    // The sink must not add or remove registrations, which would invalidate this loop's iterators.
    sink(r.client, frame);
  }
}

}  // namespace tarn::service
