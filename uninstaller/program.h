// The uninstaller from start to end, with the values of one build.
#pragma once
#include "uninstaller/glob.h"

// Asks, deletes the driver module, shows the progress window until the removal has closed it,
// and restarts if the user asked for it. Returns the exit code: 1 when the driver module was in
// use, else 0.
int RunUninstaller(const TBuildValues& build);

