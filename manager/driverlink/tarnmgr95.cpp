// The program block of the manager.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "forms/display.h"
#include "forms/forms.h"
#include "manager/driverlink/startup.h"
#include "platform/files/machine.h"
#include "platform/user/session.h"

namespace {

constexpr char kUsage[] =
    "usage: tarnmgr [--root DIR]\n"
    "Starts the Tarn 8 Midi manager in the notification area. The machine root is TARN_ROOT\n"
    "unless --root is given.\n";

// Run goes on to the manager; Done and Refused end the program with exit codes 0 and 2.
enum class Arguments { Run, Done, Refused };

// The manager itself takes no arguments; --root chooses the emulated machine it runs on.
Arguments TakeArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      // Output is buffered, so a failed write may show only at the flush; help that could not be
      // written counts as refused.
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? Arguments::Done : Arguments::Refused;
    }
    if (std::strcmp(argv[i], "--root") == 0) {
      if (i + 1 == argc) {
        std::fprintf(stderr, "tarnmgr: --root needs a folder\n%s", kUsage);
        return Arguments::Refused;
      }
      std::string error;
      // The pre-increment consumes the folder, which the test above has shown to exist. If --root
      // is repeated, the last folder wins.
      if (!machine::SetExistingRoot(argv[++i], &error)) {
        std::fprintf(stderr, "tarnmgr: %s\n", error.c_str());
        return Arguments::Refused;
      }
      // rundll and the card service that the manager starts find the machine the same way.
      setenv("TARN_ROOT", argv[i], 1);
      continue;
    }
    std::fprintf(stderr, "tarnmgr: unknown argument \"%s\"\n%s", argv[i], kUsage);
    return Arguments::Refused;
  }
  return Arguments::Run;
}

}  // namespace

int main(int argc, char** argv) {
  switch (TakeArguments(argc, argv)) {
    case Arguments::Done: return 0;
    case Arguments::Refused: return 2;
    case Arguments::Run: break;
  }
  // Tested before the application is initialised, so a missing display ends in a message on stderr
  // and exit code 1.
  if (const auto missing = MissingDisplay()) {
    std::fprintf(stderr, "tarnmgr: %s\n", missing->c_str());
    return 1;
  }
  // Set up before any window exists, so a termination signal during start-up can already end the
  // message loop through SessionEnded.
  EndSessionOnTerminationSignals();
  Application->Initialize();
  Application->SetTitle("Tarn 8 Midi Manager");
  // Kept in a variable because the components are destroyed before the program returns it.
  const int exitCode = StartManager();
  Application->DestroyOwnedComponents();
  return exitCode;
}
