// tarnctl devices.
#pragma once
#include "driver/tarnctl/commands.h"

namespace tarnctl {

int RunDevices(Session& session, const Args& args);

}  // namespace tarnctl
