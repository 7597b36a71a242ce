// A second process for the platform's cross-process tests. Modes:
//   args ...                 prints each argument on a line of its own, framed by <>
//   args-file FILE ...       writes the arguments after FILE into FILE the same way
//   read-block ADDR N        prints the N bytes of the 16:16 block at hex ADDR as text
//   write-block ADDR TEXT    writes TEXT into the block at hex ADDR
//   hold FILE                holds FILE in use and prints "held" until standard input closes
//   delete FILE              deletes FILE and prints the result and last error
//   window ANSWER            runs a top-level window that answers broadcasts with ANSWER and
//                            prints each message it receives; ends on WM_ENDSESSION (also from
//                            SIGTERM or SIGINT) or WM_QUIT
//   starved PART             runs PART of the platform without descriptors to spare (starved.h)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files/files.h"
#include "platform/tests/child/starved.h"
#include "platform/user/session.h"
#include "platform/user/user.h"
#include "platform/wow32/wow32.h"

namespace {

int Args(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) std::printf("<%s>\n", argv[i]);
  return 0;
}

int ArgsToFile(int argc, char** argv) {
  FILE* f = std::fopen(argv[2], "w");
  if (f == nullptr) return 1;
  for (int i = 3; i < argc; ++i) std::fprintf(f, "<%s>\n", argv[i]);
  std::fclose(f);
  return 0;
}

int ReadBlock(const char* addr, const char* count) {
  const DWORD a = static_cast<DWORD>(std::strtoul(addr, nullptr, 16));
  const DWORD n = static_cast<DWORD>(std::atoi(count));
  const auto* p = static_cast<const char*>(WOWGetVDMPointer(a, n, 1));
  if (p == nullptr) {
    std::printf("null\n");
    return 1;
  }
  std::printf("%.*s\n", static_cast<int>(n), p);
  return 0;
}

int WriteBlock(const char* addr, const char* text) {
  const DWORD a = static_cast<DWORD>(std::strtoul(addr, nullptr, 16));
  const auto n = static_cast<DWORD>(std::strlen(text));
  auto* p = static_cast<char*>(WOWGetVDMPointer(a, n, 1));
  if (p == nullptr) return 1;
  std::memcpy(p, text, n);
  return 0;
}

int Hold(const char* file) {
  FileInUse hold(file);
  std::printf(hold.held() ? "held\n" : "not held\n");
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}

int Delete(const char* file) {
  const BOOL ok = DeleteFileA(file);
  std::printf("%d %u\n", ok, ok ? 0u : GetLastError());
  return 0;
}

int Window(const char* answer) {
  EndSessionOnTerminationSignals();
  const LRESULT reply = std::atol(answer);
  bool ended = false;
  CreateWindowHandle([&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    DWORD node = 0;
    if (msg == WM_DEVICECHANGE && lParam != 0) {
      node = reinterpret_cast<const DEV_BROADCAST_DEVNODE*>(lParam)->dbcd_devnode;
    }
    std::printf("msg %04X %lu %u\n", msg, static_cast<unsigned long>(wParam), node);
    std::fflush(stdout);
    if (msg == WM_ENDSESSION) ended = true;
    return reply;
  });
  std::printf("ready\n");
  std::fflush(stdout);
  while (!ended && HandleOneMessage(true)) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "args") return Args(argc, argv);
  if (mode == "args-file" && argc >= 3) return ArgsToFile(argc, argv);
  if (mode == "read-block" && argc == 4) return ReadBlock(argv[2], argv[3]);
  if (mode == "write-block" && argc == 4) return WriteBlock(argv[2], argv[3]);
  if (mode == "hold" && argc == 3) return Hold(argv[2]);
  if (mode == "delete" && argc == 3) return Delete(argv[2]);
  if (mode == "window" && argc == 3) return Window(argv[2]);
  if (mode == "starved" && argc == 3) return RunStarved(argv[2]);
  std::fprintf(stderr, "usage: platform_test_child MODE ...\n");
  return 2;
}
