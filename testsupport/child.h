// Starting the project's programs from tests and collecting what they print.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

struct ChildResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Path of a program built into the build's bin folder.
std::string ProgramPath(const std::string& name);
// Runs the program with args (no shell), waits up to timeoutMs, and returns its output.
ChildResult RunProgram(const std::string& name, const std::vector<std::string>& args,
                       int timeoutMs = 20000);
// The same with its standard output going to the file stdoutPath (/dev/full, say).
ChildResult RunProgramWritingTo(const std::string& stdoutPath, const std::string& name,
                                const std::vector<std::string>& args, int timeoutMs = 20000);

}  // namespace testsupport
