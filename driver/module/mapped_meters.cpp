/*
 * Maps a card's meter file on first request and keeps the result in a table indexed by card. The
 * table has no lock of its own, and pointers handed out die with ForgetMeterMaps.
 */
#include "driver/module/mapped_meters.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace proto = tarn::proto;

namespace tarndrv {
namespace {

struct CardMap {
  bool tried = false;
  proto::MeterMap* map = nullptr;
};

CardMap g_maps[proto::kMaxCards];

proto::MeterMap* Map(int card) {
  const int fd = open(proto::MeterMapPath(card).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  void* memory = MAP_FAILED;
  // Touching mapped pages past the end of a shorter file would raise SIGBUS, so the size must
  // match first.
  if (fstat(fd, &info) == 0 && info.st_size == static_cast<off_t>(sizeof(proto::MeterMap))) {
    memory = mmap(nullptr, sizeof(proto::MeterMap), PROT_READ, MAP_SHARED, fd, 0);
  }
  // The mapping outlives the descriptor.
  close(fd);
  if (memory == MAP_FAILED) return nullptr;
  auto* map = static_cast<proto::MeterMap*>(memory);
  if (proto::MeterMapValid(*map, card)) return map;
  munmap(memory, sizeof(proto::MeterMap));
  return nullptr;
}

}  // namespace

const proto::MeterMap* MeterMapOf(int card) {
  if (card < 0 || card >= proto::kMaxCards) return nullptr;
  CardMap& entry = g_maps[card];
  if (!entry.tried) {
    entry.map = Map(card);
    // A failure is remembered too, and not tried again before ForgetMeterMaps.
    entry.tried = true;
  }
  return entry.map;
}

void ForgetMeterMaps() {
  for (CardMap& entry : g_maps) {
    if (entry.map) munmap(entry.map, sizeof(proto::MeterMap));
    entry = {};
  }
}

}  // namespace tarndrv
