// tarnctl's subcommands. Each reads its arguments first (UsageError), then talks to the service.
#pragma once
#include <string>
#include <vector>

#include "driver/tarnctl/session.h"

namespace tarnctl {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;
  int (*run)(Session& session, const Args& args);
};

const std::vector<Command>& Commands();

// In report.cpp: the two commands with long output.
int RunStatus(Session& session, const Args& args);
int RunConfigShow(Session& session, const Args& args);

}  // namespace tarnctl
