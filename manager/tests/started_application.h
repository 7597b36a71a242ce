// The application object with its toolkit started, as a member that must come before others.
#pragma once
#include "forms/forms.h"

namespace mgrtest {

struct StartedApplication {
  StartedApplication() { Application->Initialize(); }
};

}  // namespace mgrtest
