/*
 * Joins the runtime folder with the fixed socket and lock names from the protocol header.
 */
#include "driver/protocol/paths.h"

#include "driver/protocol/protocol.h"
#include "platform/files/machine.h"

namespace tarn::proto {

std::filesystem::path ServiceSocketPath() { return machine::RuntimeDir() / kSocketName; }
std::filesystem::path ServiceLockPath() { return machine::RuntimeDir() / kLockName; }

}  // namespace tarn::proto
