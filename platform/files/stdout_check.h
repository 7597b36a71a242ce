// Standard output of the command-line tools: what they print is their result, so output that did
// not reach its file (a full disk, /dev/full) must fail the tool instead of ending it with success.
#pragma once

// From now on the program's end flushes standard output (C and C++ streams); when anything
// written to it was lost, it says so on standard error, naming program, and exits with 1.
// Call first thing in main.
void CheckStandardOutputAtExit(const char* program);
