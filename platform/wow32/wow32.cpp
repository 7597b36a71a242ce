#include "platform/wow32/wow32.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>

#include "platform/files/machine.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kMagic = 0x36314D57;  // "WM16"
constexpr DWORD kMaxBlock = 0x10000;          // a 16-bit segment

struct BlockHeader {
  std::uint32_t magic;
  std::uint32_t size;
  std::int32_t ownerPid;
  std::uint32_t reserved;
};
constexpr size_t kHeader = sizeof(BlockHeader);

struct Mapping {
  BYTE* base = nullptr;  // start of the mapping (header included)
  DWORD size = 0;        // bytes of data after the header
  ino_t inode = 0;
  bool owned = false;
};

std::mutex g_mutex;
std::map<WORD, Mapping> g_mappings;
bool g_cleaned = false;

// The blocks' folder of the current machine root; caller holds g_mutex. Its name is worked out
// once per root, since every driver message translates an address; the folder itself is made
// (and the runtime folder checked) whenever a block is allocated.
fs::path MemDir() {
  static fs::path root;
  static fs::path dir;
  if (const fs::path current = machine::Root(); dir.empty() || current != root) {
    dir = machine::RuntimeDir() / "mem";
    root = current;
  }
  return dir;
}

fs::path BlockPath(WORD selector) {
  char name[8];
  std::snprintf(name, sizeof name, "%04X", selector);
  return MemDir() / name;
}

void Unmap(Mapping& m) {
  if (m.base) munmap(m.base, kHeader + m.size);
  m.base = nullptr;
}

bool ProcessAlive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// Maps an existing block of another process (or re-validates a cached one); caller holds g_mutex.
Mapping* Lookup(WORD selector) {
  // A block of this process is freed only here: its mapping needs no check against the file.
  if (auto own = g_mappings.find(selector); own != g_mappings.end() && own->second.owned) return &own->second;
  const fs::path path = BlockPath(selector);
  struct stat st {};
  const bool present = stat(path.c_str(), &st) == 0;
  auto it = g_mappings.find(selector);
  if (it != g_mappings.end()) {
    if (present && st.st_ino == it->second.inode) return &it->second;
    Unmap(it->second);  // freed, perhaps reused, by another process
    g_mappings.erase(it);
  }
  if (!present || static_cast<size_t>(st.st_size) < kHeader) return nullptr;
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  BlockHeader h{};
  const bool ok = pread(fd, &h, sizeof h, 0) == static_cast<ssize_t>(sizeof h) && h.magic == kMagic &&
                  h.size <= kMaxBlock && static_cast<size_t>(st.st_size) >= kHeader + h.size;
  void* p = ok ? mmap(nullptr, kHeader + h.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  close(fd);
  if (p == MAP_FAILED) return nullptr;
  Mapping m{static_cast<BYTE*>(p), h.size, st.st_ino, false};
  return &(g_mappings[selector] = m);
}

void CleanUpOrphansLocked() {
  std::error_code ec;
  for (fs::directory_iterator it(MemDir(), ec), end; !ec && it != end; it.increment(ec)) {
    const int fd = open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    BlockHeader h{};
    const bool read = pread(fd, &h, sizeof h, 0) == static_cast<ssize_t>(sizeof h);
    close(fd);
    if (!read || h.magic != kMagic || !ProcessAlive(h.ownerPid)) unlink(it->path().c_str());
  }
}

}  // namespace

DWORD WOWGlobalAllocLock16(WORD /*flags*/, DWORD cb, HMEM16* memHandle) {
  if (cb == 0 || cb > kMaxBlock) return 0;
  std::lock_guard lock(g_mutex);
  std::error_code made;
  fs::create_directories(machine::RuntimeDir() / "mem", made);  // checks that the runtime folder is private
  if (!g_cleaned) {
    CleanUpOrphansLocked();
    g_cleaned = true;
  }
  static std::mt19937 rng(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
  for (int attempt = 0; attempt < 64; ++attempt) {
    // Selectors look like LDT selectors (table bit and ring 3), as a 16-bit driver sees them.
    const WORD selector = static_cast<WORD>(((rng() % 0x1FF0) + 0x10) << 3 | 7);
    const fs::path path = BlockPath(selector);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return 0;
    }
    BlockHeader h{kMagic, cb, static_cast<std::int32_t>(getpid()), 0};
    struct stat st {};
    void* p = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(kHeader + cb)) == 0 && fstat(fd, &st) == 0) {
      p = mmap(nullptr, kHeader + cb, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    close(fd);
    if (p == MAP_FAILED) {
      unlink(path.c_str());
      return 0;
    }
    std::memcpy(p, &h, sizeof h);
    g_mappings[selector] = Mapping{static_cast<BYTE*>(p), cb, st.st_ino, true};
    if (memHandle) *memHandle = selector;
    return DWORD(selector) << 16;
  }
  return 0;
}

void* WOWGetVDMPointer(DWORD address, DWORD cb, BOOL /*protectedMode*/) {
  const WORD selector = HIWORD(address);
  const DWORD offset = LOWORD(address);
  if (selector == 0) return nullptr;
  std::lock_guard lock(g_mutex);
  Mapping* m = Lookup(selector);
  if (m == nullptr || offset + cb > m->size) return nullptr;
  return m->base + kHeader + offset;
}

void* WOWGetVDMPointerFix(DWORD address, DWORD cb, BOOL protectedMode) {
  return WOWGetVDMPointer(address, cb, protectedMode);
}

void WOWGetVDMPointerUnfix(DWORD /*address*/) {}

BOOL WOWGlobalUnlockFree16(DWORD address) {
  const WORD selector = HIWORD(address);
  if (selector == 0 || LOWORD(address) != 0) return 0;
  std::lock_guard lock(g_mutex);
  Mapping* m = Lookup(selector);
  if (m == nullptr) return 0;
  unlink(BlockPath(selector).c_str());
  Unmap(*m);
  g_mappings.erase(selector);
  return 1;
}

WORD WOWHandle16(HWND hwnd) { return static_cast<WORD>(hwnd); }
HWND WOWHandle32(WORD handle16) { return static_cast<HWND>(handle16); }

void CleanUpOrphanBlocks() {
  std::lock_guard lock(g_mutex);
  CleanUpOrphansLocked();
}
