// Removal steps 4 and 5: the driver files.
#include "platform/files/files.h"
#include "uninstaller/removal_steps.h"

namespace fs = std::filesystem;

namespace {

// True when the file is gone: deleted now, or not there in the first place.
bool DeleteIfExists(const fs::path& path) { return !FileExists(path) || DeleteFileA(path); }

}  // namespace

void DeleteCommonDriverFiles(const TBuildValues& build, const fs::path& systemDir) {
  // What stays is overwritten by the next installation, so it goes unmentioned.
  for (const auto& name : build.CommonDriverFiles) DeleteIfExists(systemDir / name);
}

int DeletePrivateDriverFiles(const TBuildValues& build, const fs::path& systemDir,
                             const fs::path& windowsDir) {
  int failures = 0;
  for (const auto& name : build.PrivateDriverFiles) failures += !DeleteIfExists(systemDir / name);
  failures += !DeleteIfExists(systemDir / DriverBitstreamFile);
  failures += !DeleteIfExists(windowsDir / MixerSettingsFile);
  return failures;
}
