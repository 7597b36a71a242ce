// A private accessibility bus for tests, set up as a desktop session does: a session bus of its
// own, the accessibility bus launcher on it (which starts the accessibility bus), the registry
// on that bus, and the session's switch that says assistive technology is on. Each is stopped
// by its process id when the test program ends. A program started with Env() shows its
// accessible objects there, and this process's client reads and drives them.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "testsupport/processes.h"

namespace testsupport {

class AccessibilityBus {
 public:
  // The bus of this test program, started on first use; every case finds the programs it
  // starts by their process ids, so sharing it keeps the cases independent of their order.
  static AccessibilityBus& Shared();
  ~AccessibilityBus();

  bool Ready() const { return ready_; }
  // The environment of a program whose objects go onto this bus.
  std::vector<std::string> Env() const;
  // The accessibility bus itself, for this process's client.
  const std::string& Address() const { return address_; }

 private:
  AccessibilityBus();
  bool Start();

  std::optional<Process> session_;
  std::optional<Process> launcher_;
  std::optional<Process> registry_;
  std::string runtimeDir_;
  std::string sessionAddress_;
  std::string address_;
  bool ready_ = false;
};

}  // namespace testsupport
