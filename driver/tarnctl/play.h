// tarnctl play: a stream through the wave API, the installed driver module and the card.
#pragma once
#include "driver/tarnctl/commands.h"

namespace tarnctl {

int RunPlay(Session& session, const Args& args);

}  // namespace tarnctl
