/*
 * Presents the devices of several wave drivers as one numbered list and routes each call to the
 * driver behind it. A global device id is resolved by walking the drivers, in-process ones first,
 * and subtracting their device counts; an open handle is resolved through g_handles, which
 * remembers the driver, its local id and its instance data. The handle functions therefore need a
 * successful open first. g_mutex guards the driver lists and the handle table; device queries and
 * opens call the driver while holding it, messages to an open handle after releasing it.
 */
#include "platform/winmm/wave.h"

#include <dlfcn.h>

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "platform/kit/reg_key.h"
#include "platform/registry/registry.h"

namespace {

constexpr const char* kWaveResources = "System\\CurrentControlSet\\Control\\MediaResources\\Wave";

// Either entry point may be null, which means the driver has no devices in that direction.
struct Driver {
  std::string name;
  WaveDriverProc wid = nullptr;
  WaveDriverProc wod = nullptr;
  FileInUse hold;  // a loaded module is in use
};

// The driver pointer does not own; it stays valid when the driver lists grow because they hold
// unique_ptrs.
struct OpenHandle {
  Driver* driver;
  UINT localId;
  bool input;
  DWORD_PTR instance;
};

// Recursive, so that a driver called under the lock can call the wave functions again on the same
// thread without deadlock.
std::recursive_mutex g_mutex;
std::vector<std::unique_ptr<Driver>> g_inProcess;
std::vector<std::unique_ptr<Driver>> g_installed;
bool g_loaded = false;
std::map<std::uintptr_t, OpenHandle> g_handles;
// Counts up and is not reset with the drivers, so a handle from before ResetDrivers is refused
// instead of reaching a newer stream.
std::uintptr_t g_nextHandle = 0x1000;

// A missing value, one of another type or one too long for the buffer gives an empty string.
std::string QueryString(HKEY key, const char* name) {
  char buf[MAX_PATH] = {};
  DWORD size = sizeof buf, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return {};
  }
  return buf;
}

// Driver file names of the media resources entries, in order, each once.
std::vector<std::string> InstalledDriverFiles() {
  std::vector<std::string> files;
  kit::RegKey wave;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kWaveResources, 0, KEY_READ, wave.out()) != ERROR_SUCCESS) return files;
  char entry[256];
  for (DWORD i = 0;; ++i) {
    // The call overwrites len with the length of the name, so it must be set again for each entry.
    DWORD len = sizeof entry;
    if (RegEnumKeyExA(wave.get(), i, entry, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    kit::RegKey sub;
    if (RegOpenKeyExA(wave.get(), entry, 0, KEY_READ, sub.out()) != ERROR_SUCCESS) continue;
    const std::string file = QueryString(sub.get(), "Driver");
    // An empty name counts as seen, so entries without a driver are skipped. Names are compared
    // without case: "a.drv" after "A.DRV" adds nothing, or its devices would be listed twice.
    bool seen = file.empty();
    for (const auto& f : files) seen = seen || strcasecmp(f.c_str(), file.c_str()) == 0;
    if (!seen) files.push_back(file);
  }
  return files;
}

std::unique_ptr<Driver> LoadDriver(const std::string& file) {
  const auto path = FindNoCase(machine::SystemDir(), file);
  if (!path) return nullptr;
  // RTLD_NOW makes unresolved functions fail here and not during a later call; RTLD_LOCAL keeps
  // the equally named entry points of the modules apart.
  void* module = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "wave driver %s cannot be loaded: %s\n", file.c_str(), dlerror());
    return nullptr;
  }
  auto d = std::make_unique<Driver>();
  d->name = file;
  d->wid = reinterpret_cast<WaveDriverProc>(dlsym(module, "widMessage"));
  d->wod = reinterpret_cast<WaveDriverProc>(dlsym(module, "wodMessage"));
  d->hold = FileInUse(*path);
  return d;
}

void EnsureLoaded() {
  if (g_loaded) return;
  // Set before loading, so a module that calls the wave functions while it is being loaded does
  // not start the loading again. A driver that failed is not retried until ResetDrivers.
  g_loaded = true;
  for (const auto& file : InstalledDriverFiles()) {
    if (auto d = LoadDriver(file)) g_installed.push_back(std::move(d));
  }
}

// Caller holds g_mutex. The order of this list defines the global device ids.
std::vector<Driver*> Drivers() {
  EnsureLoaded();
  std::vector<Driver*> all;
  for (auto& d : g_inProcess) all.push_back(d.get());
  for (auto& d : g_installed) all.push_back(d.get());
  return all;
}

UINT NumDevs(bool input) {
  std::lock_guard lock(g_mutex);
  UINT n = 0;
  for (Driver* d : Drivers()) {
    WaveDriverProc proc = input ? d->wid : d->wod;
    if (proc) n += proc(0, input ? WIDM_GETNUMDEVS : WODM_GETNUMDEVS, 0, 0, 0);
  }
  return n;
}

// The driver serving a global device id, and the id within that driver.
Driver* Locate(bool input, UINT deviceId, UINT& localId) {
  for (Driver* d : Drivers()) {
    WaveDriverProc proc = input ? d->wid : d->wod;
    if (!proc) continue;
    // With drivers of 2 and 3 devices, id 3 is not below 2 and becomes 1, which is below 3: local
    // device 1 of the second driver. Id 5 runs past both and gives nullptr.
    const UINT n = proc(0, input ? WIDM_GETNUMDEVS : WODM_GETNUMDEVS, 0, 0, 0);
    if (deviceId < n) {
      localId = deviceId;
      return d;
    }
    deviceId -= n;
  }
  return nullptr;
}

MMRESULT GetCaps(bool input, UINT deviceId, void* caps, UINT size) {
  if (caps == nullptr) return MMSYSERR_INVALPARAM;
  std::lock_guard lock(g_mutex);
  UINT local = 0;
  Driver* d = Locate(input, deviceId, local);
  if (d == nullptr) return MMSYSERR_BADDEVICEID;
  WaveDriverProc proc = input ? d->wid : d->wod;
  return proc(local, input ? WIDM_GETDEVCAPS : WODM_GETDEVCAPS, 0, reinterpret_cast<DWORD_PTR>(caps), size);
}

MMRESULT Open(bool input, std::uintptr_t* handle, UINT deviceId, const WAVEFORMATEX* format,
              DWORD_PTR callback, DWORD_PTR instance, DWORD flags) {
  if (handle == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  const DWORD kind = flags & CALLBACK_TYPEMASK;
  // Only windows can be notified; function, thread and event callbacks are refused before any
  // driver is asked.
  if (kind != CALLBACK_NULL && kind != CALLBACK_WINDOW) return MMSYSERR_INVALFLAG;
  std::lock_guard lock(g_mutex);
  UINT local = 0;
  Driver* d = Locate(input, deviceId, local);
  if (d == nullptr) return MMSYSERR_BADDEVICEID;
  // Taken before the driver is called, because the descriptor tells it the handle. A failed open
  // merely leaves a gap in the numbers.
  const std::uintptr_t h = g_nextHandle++;
  WAVEOPENDESC desc{h, format, callback, instance, deviceId, 0};
  DWORD_PTR driverInstance = 0;
  WaveDriverProc proc = input ? d->wid : d->wod;
  // The driver stores its instance data through the third argument; Message hands it back with
  // every later call. The descriptor lives only for this call.
  const MMRESULT r = proc(local, input ? WIDM_OPEN : WODM_OPEN, reinterpret_cast<DWORD_PTR>(&driverInstance),
                          reinterpret_cast<DWORD_PTR>(&desc), flags);
  if (r != MMSYSERR_NOERROR) return r;
  g_handles[h] = OpenHandle{d, local, input, driverInstance};
  *handle = h;
  return MMSYSERR_NOERROR;
}

MMRESULT Message(bool input, std::uintptr_t handle, UINT msg, DWORD_PTR p1, DWORD_PTR p2) {
  OpenHandle h;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_handles.find(handle);
    // Input and output handles share one table, so the direction is checked too.
    if (it == g_handles.end() || it->second.input != input) return MMSYSERR_INVALHANDLE;
    // Copied, since the table entry may be erased once the lock is released.
    h = it->second;
  }
  WaveDriverProc proc = input ? h.driver->wid : h.driver->wod;
  return proc(h.localId, msg, h.instance, p1, p2);
}

MMRESULT Close(bool input, std::uintptr_t handle) {
  const MMRESULT r = Message(input, handle, input ? WIDM_CLOSE : WODM_CLOSE, 0, 0);
  // The entry goes only after the driver agrees; if it refuses, for example while buffers are
  // queued, the handle stays usable.
  if (r == MMSYSERR_NOERROR) {
    std::lock_guard lock(g_mutex);
    g_handles.erase(handle);
  }
  return r;
}

}  // namespace

UINT waveInGetNumDevs() { return NumDevs(true); }
UINT waveOutGetNumDevs() { return NumDevs(false); }

MMRESULT waveInGetDevCapsA(UINT deviceId, WAVEINCAPSA* caps, UINT size) { return GetCaps(true, deviceId, caps, size); }
MMRESULT waveOutGetDevCapsA(UINT deviceId, WAVEOUTCAPSA* caps, UINT size) { return GetCaps(false, deviceId, caps, size); }

MMRESULT waveInOpen(HWAVEIN* handle, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
  return Open(true, handle, deviceId, format, callback, instance, flags);
}

MMRESULT waveOutOpen(HWAVEOUT* handle, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  return Open(false, handle, deviceId, format, callback, instance, flags);
}

MMRESULT waveInClose(HWAVEIN handle) { return Close(true, handle); }

MMRESULT waveOutPrepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size) {
  if (header == nullptr || size < sizeof(WAVEHDR) || header->lpData == nullptr) return MMSYSERR_INVALPARAM;
  // A second prepare succeeds at once, without looking at the handle or asking the driver.
  if (header->dwFlags & WHDR_PREPARED) return MMSYSERR_NOERROR;
  const MMRESULT r = Message(false, handle, WODM_PREPARE, reinterpret_cast<DWORD_PTR>(header), size);
  // Any other answer, success included, is final and leaves the flags to the driver; only an
  // unsupported message is handled here.
  if (r != MMSYSERR_NOTSUPPORTED) return r;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, WAVEHDR* header, UINT size) {
  if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  // Read once, so both tests below judge the same state.
  const DWORD flags = std::atomic_ref(header->dwFlags).load();
  if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  if (!(flags & WHDR_PREPARED)) return MMSYSERR_NOERROR;
  const MMRESULT r = Message(false, handle, WODM_UNPREPARE, reinterpret_cast<DWORD_PTR>(header), size);
  if (r != MMSYSERR_NOTSUPPORTED) return r;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, WAVEHDR* header, UINT size) {
  if (header == nullptr || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  // The driver's thread may be marking the header done while this reads it.
  const DWORD flags = std::atomic_ref(header->dwFlags).load();
  if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  // WHDR_INQUEUE is not set here; that is up to the driver.
  return Message(false, handle, WODM_WRITE, reinterpret_cast<DWORD_PTR>(header), size);
}

MMRESULT waveOutReset(HWAVEOUT handle) { return Message(false, handle, WODM_RESET, 0, 0); }
MMRESULT waveOutClose(HWAVEOUT handle) { return Close(false, handle); }

MMRESULT waveInMessage(HWAVEIN handle, UINT msg, DWORD_PTR p1, DWORD_PTR p2) { return Message(true, handle, msg, p1, p2); }
MMRESULT waveOutMessage(HWAVEOUT handle, UINT msg, DWORD_PTR p1, DWORD_PTR p2) { return Message(false, handle, msg, p1, p2); }

namespace winmm {

// A null entry point is allowed. Adding a driver with 2 devices moves the ids of all installed
// devices up by 2.
void AddInProcessDriver(const std::string& name, WaveDriverProc widMessage, WaveDriverProc wodMessage) {
  std::lock_guard lock(g_mutex);
  auto d = std::make_unique<Driver>();
  d->name = name;
  d->wid = widMessage;
  d->wod = wodMessage;
  g_inProcess.push_back(std::move(d));
}

void ResetDrivers() {
  std::lock_guard lock(g_mutex);
  // Handles go first because they point into the drivers freed next. The drivers get no close
  // message.
  g_handles.clear();
  g_inProcess.clear();
  g_installed.clear();  // releases the holds; the modules stay mapped, their threads may run
  g_loaded = false;
}

}  // namespace winmm
