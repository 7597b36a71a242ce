// The notification records that clients registered, and who gets what when something changes.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "driver/protocol/protocol.h"

namespace tarn::service {

using ClientId = std::uint64_t;

class NotificationTable {
 public:
  using Sink = std::function<void(ClientId, const proto::NotifyFrame&)>;

  // Registers the record under its address for the client; the same address again replaces it.
  void Add(ClientId client, std::uint32_t address, int card, int pair,
           const NotifyRecord& record);
  // False when the client has no record at that address.
  bool Remove(ClientId client, std::uint32_t address);
  void RemoveClient(ClientId client);

  // Delivers a change of kind on (card, pair) to every record of that kind there.
  void Fire(std::uint16_t kind, int card, int pair, std::uint32_t wParam, const Sink& sink) const;

  static bool KnownKind(std::uint16_t kind);

 private:
  struct Registration {
    ClientId client;
    std::uint32_t address;
    int card;
    int pair;
    NotifyRecord record;
  };
  std::vector<Registration> registrations_;
};

}  // namespace tarn::service
