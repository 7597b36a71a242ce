/*
 * Sends a configuration command to the driver by starting a rundll process and waiting for the
 * answer in shared memory. ConfigRequestWithin copies the caller's buffer into a data block,
 * launches the process with the addresses of that block and of a flag block, polls the flag and
 * copies the reply back. After a timeout both blocks and the process handle move to g_abandoned,
 * which later requests clear once the process has ended. That list has no lock, so requests must
 * not overlap between threads.
 */
#include "manager/driverlink/ConfigChannel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "manager/driverlink/wow32.h"
#include "platform/shell/shell.h"
#include "platform/user/user.h"

namespace {

const char* CommandWord(int code) {
  for (const auto& w : kDriverConfigWords) {
    if (w.code == code) return w.word;
  }
  return nullptr;
}

// Zeros fill the width to eight digits, 0x2F0010 giving "002F0010"; the ninth char is the
// terminator.
std::string Hex8(DWORD value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

// A request whose rundll outlived the wait: the driver may still write its blocks, so they stay
// allocated until that process has ended.
struct AbandonedRequest {
  HANDLE process;
  DWORD dataAddress;
  DWORD flagAddress;
};
std::vector<AbandonedRequest> g_abandoned;

void ReleaseEndedRequests() {
  std::erase_if(g_abandoned, [](const AbandonedRequest& r) {
    // A wait of 0 only asks; while the process runs, its entry and blocks stay for a later request
    // to check.
    if (WaitForSingleObject(r.process, 0) == WAIT_TIMEOUT) return false;
    CloseHandle(r.process);
    FreeBlock16(r.dataAddress);
    FreeBlock16(r.flagAddress);
    return true;
  });
}

bool FlagSet(const Block16& flag) {
  // Acquire keeps later reads of the data block from moving ahead of the flag's.
  return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(flag.data()))
             .load(std::memory_order_acquire) != 0;
}

enum class WaitOutcome { Signalled, RundllEnded, TimedOut };

WaitOutcome WaitForFlag(const Block16& flag, HANDLE process, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (FlagSet(flag)) return WaitOutcome::Signalled;
    if (WaitForSingleObject(process, 0) != WAIT_TIMEOUT) {
      // The flag may have been set just before the process ended.
      return FlagSet(flag) ? WaitOutcome::Signalled : WaitOutcome::RundllEnded;
    }
    // Tested last, so that even a limit of 0 checks the flag and the process once.
    if (std::chrono::steady_clock::now() >= deadline) return WaitOutcome::TimedOut;
    Sleep(1);
  }
}

}  // namespace

std::string DriverConfigParameters(const std::string& word, DWORD dataAddress, DWORD flagAddress) {
  return "tarndrv.DRV,DriverConfig " + word + " $" + Hex8(dataAddress) + " #" + Hex8(flagAddress);
}

bool LaunchDriverConfig(const std::string& word, DWORD dataAddress, DWORD flagAddress, HANDLE* process) {
  const std::string parameters = DriverConfigParameters(word, dataAddress, flagAddress);
  SHELLEXECUTEINFOA info;
  info.fMask = process != nullptr ? SEE_MASK_NOCLOSEPROCESS : 0;
  info.lpFile = "rundll.exe";
  info.lpParameters = parameters.c_str();
  info.lpDirectory = "";
  info.nShow = SW_SHOWDEFAULT;
  ShellExecuteExA(&info);
  // The shell reports a failed start as a value up to 32.
  if (info.hInstApp <= 32) return false;
  if (process != nullptr) *process = info.hProcess;
  return true;
}

bool ConfigRequest(int code, void* buffer, DWORD size) {
  return ConfigRequestWithin(code, buffer, size) == ConfigOutcome::Answered;
}

ConfigOutcome ConfigRequestWithin(int code, void* buffer, DWORD size, std::chrono::milliseconds limit) {
  ReleaseEndedRequests();
  const char* word = CommandWord(code);
  if (word == nullptr || buffer == nullptr) return ConfigOutcome::NotRun;
  Block16 flag(4);
  if (!flag.valid()) return ConfigOutcome::NotRun;
  Block16 data(size);
  if (!data.valid()) return ConfigOutcome::NotRun;
  std::memcpy(data.data(), buffer, size);

  HANDLE process = 0;
  if (!LaunchDriverConfig(word, data.address(), flag.address(), &process)) return ConfigOutcome::NotRun;
  switch (WaitForFlag(flag, process, limit)) {
    case WaitOutcome::Signalled:
      std::memcpy(buffer, data.data(), size);
      CloseHandle(process);
      return ConfigOutcome::Answered;
    case WaitOutcome::RundllEnded:
      CloseHandle(process);
      return ConfigOutcome::NotRun;
    case WaitOutcome::TimedOut:
      // Abandon gives up both blocks, so that leaving this function does not free memory the
      // driver may still write; ReleaseEndedRequests frees them later.
      g_abandoned.push_back({process, data.Abandon(), flag.Abandon()});
      return ConfigOutcome::TimedOut;
  }
  return ConfigOutcome::NotRun;
}
