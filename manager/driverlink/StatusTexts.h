// The texts of the driver's state codes: one code becomes one message box.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "manager/driverlink/ConfigChannel.h"
#include "platform/user/msgbox.h"

// The device a failure concerns, with the rate asked for and the rate of the external clock.
struct DeviceContext {
  std::string name;
  int requestedRate = 0;
  int clockRate = 0;
};

// A card number 1..4 (0 = the driver as a whole), or a device.
using ReportContext = std::variant<int, DeviceContext>;

// The box a code shows in a context; none for the codes without a message (1, 0, -50).
std::optional<MessageBoxRequest> DriverStateMessage(const ReportContext& context, std::int32_t code);

// Shows the box of the code (no owner window) and returns true, or returns false when the code
// has no message.
bool ReportDriverState(const ReportContext& context, std::int32_t code);

// The text of a configuration request that the driver did not answer in time.
extern const char* const kDriverNotAnsweredText;

// Shown when a configuration request was not answered: its configuration entry could not be run
// (ConfigOutcome::NotRun), or the driver did not answer in time (ConfigOutcome::TimedOut).
void ReportDriverUnreachable(ConfigOutcome outcome);
