#include "testsupport/accessibility/accessibility_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "testsupport/wait.h"

using namespace std::chrono_literals;

namespace testsupport {

namespace {

constexpr char kBusDaemon[] = "/usr/bin/dbus-daemon";
constexpr char kBusSend[] = "/usr/bin/dbus-send";
// A bus that lets every client own any name, as a session's does for its own user.
constexpr char kBusConfig[] = "/usr/share/defaults/at-spi2/accessibility.conf";
constexpr char kLauncher[] = "/usr/libexec/at-spi-bus-launcher";
constexpr char kRegistry[] = "/usr/libexec/at-spi2-registryd";

// The first line a program prints: a bus prints its address.
std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (line.empty() || line.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return {};
    line.append(buffer, static_cast<size_t>(n));
  }
  line.pop_back();
  return line;
}

// A method call on a bus; its printed reply, empty on failure.
std::string Call(const std::string& bus, const std::vector<std::string>& call) {
  std::vector<std::string> args = {"--bus=" + bus, "--print-reply"};
  args.insert(args.end(), call.begin(), call.end());
  return Output(kBusSend, args);
}

// The text of the string in a printed reply.
std::string StringIn(const std::string& reply) {
  const size_t open = reply.find("string \"");
  if (open == std::string::npos) return {};
  const size_t start = open + 8;
  const size_t end = reply.find('"', start);
  return end == std::string::npos ? std::string() : reply.substr(start, end - start);
}

}  // namespace

AccessibilityBus& AccessibilityBus::Shared() {
  static AccessibilityBus bus;
  return bus;
}

AccessibilityBus::AccessibilityBus() { ready_ = Start(); }

// The registry first, while its bus is there; the launcher takes its accessibility bus along.
AccessibilityBus::~AccessibilityBus() {
  registry_.reset();
  launcher_.reset();
  session_.reset();
  std::error_code ignored;
  if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_, ignored);
}

bool AccessibilityBus::Start() {
  for (const char* needed : {kBusDaemon, kBusSend, kBusConfig, kLauncher, kRegistry}) {
    if (!std::filesystem::exists(needed)) return false;
  }
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  session_.emplace(kBusDaemon,
                   std::vector<std::string>{"--config-file=" + std::string(kBusConfig), "--nofork", "--print-address=1"},
                   out[1]);
  close(out[1]);
  sessionAddress_ = ReadLine(out[0], 10s);
  close(out[0]);
  if (sessionAddress_.empty()) return false;

  // The launcher names its bus's socket after the user's runtime folder and the display: a folder
  // of its own keeps the buses of test programs that run side by side apart. Its switch is a
  // setting, kept in memory here rather than in the user's settings.
  char folder[] = "/tmp/tarn-a11y-XXXXXX";
  if (!mkdtemp(folder)) return false;
  runtimeDir_ = folder;
  launcher_.emplace(kLauncher, std::vector<std::string>{"--launch-immediately"},
                    std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + sessionAddress_,
                                             "XDG_RUNTIME_DIR=" + runtimeDir_, "DISPLAY=",
                                             "GSETTINGS_BACKEND=memory"});
  WaitFor([&] {
    address_ = StringIn(Call(sessionAddress_, {"--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"}));
    return !address_.empty() || !launcher_->Running();
  }, 10s);
  if (address_.empty()) return false;
  // What a desktop sets when a screen reader starts: programs then show their objects.
  const std::vector<std::string> status = {"--dest=org.a11y.Bus", "/org/a11y/bus"};
  auto with = [&](std::vector<std::string> call) {
    call.insert(call.begin(), status.begin(), status.end());
    return call;
  };
  Call(sessionAddress_, with({"org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                              "variant:boolean:true"}));
  if (Call(sessionAddress_, with({"org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status", "string:IsEnabled"}))
          .find("boolean true") == std::string::npos)
    return false;

  registry_.emplace(kRegistry, std::vector<std::string>{},
                    std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + sessionAddress_, "AT_SPI_BUS_ADDRESS=" + address_});
  const bool serving = WaitFor([&] {
    return registry_->Running() &&
           Call(address_, {"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                           "string:org.a11y.atspi.Registry"})
                   .find("boolean true") != std::string::npos;
  }, 10s);
  return serving;
}

// A program finds the bus as a desktop's programs do, through its session; a bus address of its
// own would be the only thing it heard: the toolkit's bridge, handed one, joins that bus but
// never registers there. An empty one reads as none.
std::vector<std::string> AccessibilityBus::Env() const {
  return {"DBUS_SESSION_BUS_ADDRESS=" + sessionAddress_, "AT_SPI_BUS_ADDRESS="};
}

}  // namespace testsupport
