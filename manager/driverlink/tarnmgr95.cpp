// The program block of the manager.
#include <cstdio>

#include "forms/display.h"
#include "forms/forms.h"
#include "manager/driverlink/startup.h"
#include "platform/user/session.h"

int main() {
  if (const auto missing = MissingDisplay()) {
    std::fprintf(stderr, "tarnmgr: %s\n", missing->c_str());
    return 1;
  }
  EndSessionOnTerminationSignals();
  Application->Initialize();
  Application->SetTitle("Tarn 8 Midi Manager");
  const int exitCode = StartManager();
  Application->DestroyOwnedComponents();
  return exitCode;
}
