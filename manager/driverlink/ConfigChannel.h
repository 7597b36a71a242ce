// The configuration channel: requests to the driver's configuration entry, run by "rundll.exe"
// with request and reply in a shared 16-bit data block and completion signalled in a flag block.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/drivers/tarndrv.h"
#include "platform/wintypes.h"

// How long a request waits for the driver's flag while rundll keeps running.
inline constexpr std::chrono::milliseconds kDriverConfigLimit{10000};

// How a request ended: answered, the configuration entry could not be run (or ended without
// answering), or the driver did not answer within the limit.
enum class ConfigOutcome { Answered, NotRun, TimedOut };

// Runs one request: buffer (size bytes) goes to the driver and receives its reply. True when the
// configuration entry was started and signalled completion; on false the buffer is unchanged.
bool ConfigRequest(int code, void* buffer, DWORD size);
// The same, telling how it ended, with a limit for the wait.
ConfigOutcome ConfigRequestWithin(int code, void* buffer, DWORD size,
                                  std::chrono::milliseconds limit = kDriverConfigLimit);

// The parameters of the rundll command line for a command word and the two 16:16 addresses.
std::string DriverConfigParameters(const std::string& word, DWORD dataAddress, DWORD flagAddress);

// Starts "rundll.exe" with the driver's configuration entry; true when the shell started it. With
// process given, the started process is returned there (the caller closes it).
bool LaunchDriverConfig(const std::string& word, DWORD dataAddress, DWORD flagAddress,
                        HANDLE* process = nullptr);
