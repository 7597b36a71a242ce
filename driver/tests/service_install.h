// Putting the built card service onto a temporary machine root, and watching its process.
#pragma once
#include <cstdint>

namespace tarn::test {

// Copies the built card service into the system directory as Tarndrv.VXD.
void InstallCardService();
// False also for a process that has ended and waits to be reaped.
bool ProcessAlive(std::uint32_t pid);
// Processor time (user + system) the process has used, in seconds; negative when unknown.
double ProcessCpuSeconds(std::uint32_t pid);
// Resident memory of the process in KiB; negative when unknown.
long ProcessRssKb(std::uint32_t pid);

}  // namespace tarn::test
