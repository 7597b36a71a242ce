// The application object of the manager's tests: started before other members, and its windows
// freed at the end of a test.
#pragma once
#include "forms/forms.h"

namespace mgrtest {

struct StartedApplication {
  StartedApplication() { Application->Initialize(); }
};

// Clears the control window's boxes (closing what they opened), frees it and the About box, and
// handles what that posted.
void FreeManagerWindows();

}  // namespace mgrtest
