// Where the card service of the current machine root listens and keeps its lock.
#pragma once
#include <filesystem>

namespace tarn::proto {

std::filesystem::path ServiceSocketPath();
std::filesystem::path ServiceLockPath();

}  // namespace tarn::proto
