/*
 * Makes one shared memory file per card, publishes meter peaks through it and removes it at the
 * end. Create maps the files and may be repeated; Write, SetAskService and Written then work on
 * the mapping, and do nothing or give 0 for a card without one. The card index is not checked
 * there, so callers must keep it in range.
 */
#include "driver/service/meter_maps.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace tarn::service {
namespace {

// The file gets its name only once it holds a whole, empty map: a reader never maps half of one.
proto::MeterMap* MakeMap(int card, std::ostream& errors) {
  const auto path = proto::MeterMapPath(card);
  // In the same folder as the final name, so that the rename below stays on one file system and
  // replaces the name in one step.
  const auto made = path.string() + ".new";
  const int fd = open(made.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  void* memory = MAP_FAILED;
  // A new file is empty, and touching mapped pages beyond its end would raise SIGBUS.
  if (fd >= 0 && ftruncate(fd, sizeof(proto::MeterMap)) == 0) {
    memory = mmap(nullptr, sizeof(proto::MeterMap), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  // Kept before close, which may overwrite errno.
  const int error = errno;
  if (fd >= 0) close(fd);
  if (memory == MAP_FAILED) {
    errors << "card service: no shared meters for card " << card + 1 << " (" << made << ": " << std::strerror(error)
           << "); its meters are read by request\n";
    unlink(made.c_str());
    return nullptr;
  }
  auto* map = new (memory) proto::MeterMap;
  proto::InitMeterMap(*map, card);
  if (rename(made.c_str(), path.c_str()) != 0) {
    errors << "card service: no shared meters for card " << card + 1 << " (" << path.string() << ": "
           << std::strerror(errno) << "); its meters are read by request\n";
    munmap(memory, sizeof(proto::MeterMap));
    unlink(made.c_str());
    return nullptr;
  }
  return map;
}

}  // namespace

MeterMaps::~MeterMaps() {
  for (int card = 0; card < proto::kMaxCards; ++card) {
    if (maps_[card] == nullptr) continue;
    // Only the name goes: a process that has the file mapped keeps its memory.
    unlink(proto::MeterMapPath(card).c_str());
    munmap(maps_[card], sizeof(proto::MeterMap));
  }
}

void MeterMaps::Create(int cards, std::ostream& errors) {
  for (int card = 0; card < cards && card < proto::kMaxCards; ++card) {
    // A later call tries again only the cards that have no map yet.
    if (maps_[card] == nullptr) maps_[card] = MakeMap(card, errors);
  }
}

void MeterMaps::Write(int card, const Peaks& peaks) {
  if (maps_[card]) proto::WriteMeterSlot(*maps_[card], peaks);
}

void MeterMaps::SetAskService(int card, bool ask) {
  if (maps_[card]) maps_[card]->askService.store(ask ? 1 : 0, std::memory_order_release);
}

std::uint64_t MeterMaps::Written(int card) const {
  return maps_[card] ? proto::MeterSlotsWritten(*maps_[card]) : 0;
}

}  // namespace tarn::service
