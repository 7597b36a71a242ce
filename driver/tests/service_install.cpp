/*
 * Puts the built card service onto the machine root and reads the state of its process from /proc.
 * The liveness and processor-time checks share one parse of the stat line, while resident memory
 * comes from the status file. Nothing is kept between calls, so an answer holds only for the
 * moment it was read.
 */
#include "driver/tests/service_install.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/protocol/protocol.h"
#include "platform/files/machine.h"
#include "testsupport/child.h"

namespace tarn::test {
namespace {

// The fields of /proc/PID/stat after the command name; empty when the process is gone.
std::vector<std::string> StatFields(std::uint32_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (pid == 0 || !std::getline(stat, line)) return {};
  // A command name may itself hold spaces or ')', so the split starts after the last one.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(line.substr(close + 1));
  std::vector<std::string> fields;
  for (std::string f; rest >> f;) fields.push_back(f);
  return fields;
}

}  // namespace

void InstallCardService() {
  std::filesystem::copy_file(testsupport::ProgramPath("tarncard"),
                             machine::SystemDir() / proto::kServiceFile,
                             std::filesystem::copy_options::overwrite_existing);
}

bool ProcessAlive(std::uint32_t pid) {
  const auto fields = StatFields(pid);
  return !fields.empty() && fields[0] != "Z";
}

double ProcessCpuSeconds(std::uint32_t pid) {
  const auto fields = StatFields(pid);
  // Index 0 is field 3 of the line, so field 15 sits at index 12 and thirteen entries are needed.
  if (fields.size() < 13) return -1;
  // utime and stime are fields 14 and 15 of the whole line.
  return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ProcessRssKb(std::uint32_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace tarn::test
