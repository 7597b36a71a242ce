#include "platform/files/stdout_check.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

const char* g_program = "";

// Runs at exit: a write that failed earlier left the stream's error flag, one that fails now
// (the rest of the buffer; the C++ stream writes through the C one) leaves errno.
void CheckStandardOutput() {
  errno = 0;
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && !std::ferror(stdout) && std::cout.good()) return;
  std::fprintf(stderr, "%s: the output could not be written%s%s\n", g_program, error ? ": " : "",
               error ? std::strerror(error) : "");
  _exit(1);  // exit() again from its own handler would be undefined
}

}  // namespace

void CheckStandardOutputAtExit(const char* program) {
  g_program = program;
  std::atexit(CheckStandardOutput);
}
