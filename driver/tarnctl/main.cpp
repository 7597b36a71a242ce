// tarnctl: watch and change the simulated card from the command line.
#include <cstdlib>
#include <iostream>

#include "driver/tarnctl/arguments.h"
#include "driver/tarnctl/commands.h"
#include "platform/files/machine.h"
#include "platform/files/stdout_check.h"

namespace {

// Goes to standard error, so that standard output holds nothing but results.
void PrintUsage() {
  std::cerr << "usage: tarnctl [--json] [--root DIR] COMMAND ...\n";
  for (const auto& c : tarnctl::Commands()) std::cerr << "  tarnctl " << c.usage << "\n";
  std::cerr << "KIND: in-gain in-mute out-level out-mute route; CARD: 1-4; PAIR: 1-2 3-4 5-6 7-8;"
               " VALUE: 32-bit hexadecimal word\n";
  std::cerr << "play: a stream through the playback device of the pair, a tone of 1000 Hz at -6 dBFS"
               " unless a tone or a 16-bit WAV file is given (played at its own sample rate), for"
               " SECONDS (decimal, default 5) or the file's length; Ctrl+C ends it\n";
  std::cerr << "Peaks: the largest absolute sample of a pair since the last read of that pair, 0..32767,"
               " after gain and mute\n";
}

}  // namespace

int main(int argc, char** argv) {
  CheckStandardOutputAtExit("tarnctl");
  bool json = false;
  tarnctl::Args words;
  // Options count wherever they stand, so "devices --json" equals "--json devices", and a command
  // never sees these words among its arguments.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--json") {
      json = true;
    } else if (arg == "--root" && i + 1 < argc) {
      machine::SetRoot(argv[++i]);
      // The service that tarnctl may start finds the machine the same way.
      setenv("TARN_ROOT", machine::Root().c_str(), 1);
    } else if (arg == "--root" || arg == "--help" || arg == "-h") {
      // A --root gets here only as the last word, with no directory after it.
      PrintUsage();
      return 2;
    } else {
      words.push_back(arg);
    }
  }
  if (words.empty()) {
    PrintUsage();
    return 2;
  }
  for (const auto& command : tarnctl::Commands()) {
    if (words[0] != command.name) continue;
    // The root is checked once the name is known, so a mistyped command gets the usage text even
    // without a usable machine.
    if (std::string error; !machine::CheckRoot(&error)) {
      std::cerr << "tarnctl: " << error << "\n";
      return 1;
    }
    tarnctl::Session session(json);
    try {
      // The command's name is dropped: for "get in-gain 1 1-2" the handler finds "in-gain" in
      // args[0].
      return command.run(session, tarnctl::Args(words.begin() + 1, words.end()));
    } catch (const tarnctl::UsageError& e) {
      // This handler must come before the one for std::exception, from which UsageError derives;
      // the other way round, bad arguments would exit 1 without the usage line.
      std::cerr << "tarnctl: " << e.what() << "\nusage: tarnctl " << command.usage << "\n";
      return 2;
    } catch (const std::exception& e) {
      std::cerr << "tarnctl: " << e.what() << "\n";
      return 1;
    }
  }
  std::cerr << "tarnctl: unknown command '" << words[0] << "'\n";
  PrintUsage();
  return 2;
}
