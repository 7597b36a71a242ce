// The program block of the manager.
#include "forms/forms.h"
#include "manager/driverlink/startup.h"
#include "platform/user/session.h"

int main() {
  EndSessionOnTerminationSignals();
  Application->Initialize();
  Application->SetTitle("Tarn 8 Midi Manager");
  StartManager();
  Application->DestroyOwnedComponents();
  return 0;
}
