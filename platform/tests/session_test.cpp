/*
 * Runs the helper program in its window mode and checks that broadcasts, end-of-session requests
 * and signals reach a window in another process, then checks the same machinery on windows and
 * message boxes of the test process itself. What the child receives comes back as text lines
 * through a pipe, so each exchange is a send followed by a comparison with the next line. The line
 * "ready" has to be read first, because a message sent earlier could miss the child's window.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/user/msgbox.h"
#include "platform/user/session.h"
#include "platform/user/user.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

extern char** environ;

namespace {

// A child that runs a top-level window answering broadcasts; its output is read line by line.
class WindowChild {
 public:
  explicit WindowChild(const std::string& answer) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    std::string path = testsupport::ProgramPath("platform_test_child");
    std::string mode = "window";
    std::string ans = answer;
    // argv wants writable char pointers, hence the local string copies; they only have to live
    // until posix_spawn returns.
    char* argv[] = {path.data(), mode.data(), ans.data(), nullptr};
    posix_spawn(&pid_, path.c_str(), &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // With the parent's write end closed, the child's exit shows up as end of file in Line()
    // instead of a wait for the full timeout.
    close(fds[1]);
    out_ = fds[0];
  }
  ~WindowChild() {
    // After Ends() has reaped the child, pid_ is -1, and kill(-1) would signal every process the
    // user may signal. Signal() has no such guard, so call it only before Ends() returns true.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }
  std::string Line(int timeoutMs = 5000) {
    std::string line;
    char c;
    pollfd p{out_, POLLIN, 0};
    // The timeout applies to each byte, not to the whole line. On timeout or end of file the text
    // read so far is returned, possibly empty.
    while (poll(&p, 1, timeoutMs) > 0 && read(out_, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }
  void Signal(int sig) { kill(pid_, sig); }
  bool Ends(int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 10) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      usleep(10000);
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

std::vector<BYTE> DevnodeQuery(DWORD node) {
  DEV_BROADCAST_DEVNODE d{sizeof d, DBT_DEVTYP_DEVNODE, 0, node};
  std::vector<BYTE> data(sizeof d);
  std::memcpy(data.data(), &d, sizeof d);
  return data;
}

TEST(Session, ABroadcastReachesAnotherProgramWithItsDataAndAnswer) {
  testsupport::TempMachineRoot root;
  struct Case {
    const char* answer;
    // The answer is the window's result in decimal: 1112363332 is 0x424D5144, the value that turns
    // a query into a denial.
    bool denied;
  } cases[] = {{"1", false}, {"1112363332", true}};  // BROADCAST_QUERY_DENY
  for (const auto& c : cases) {
    WindowChild child(c.answer);
    ASSERT_EQ(child.Line(), "ready");
    const auto r = BroadcastSystemMessage(WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, DevnodeQuery(0x4711));
    EXPECT_EQ(r.windowsReached, 1);
    EXPECT_EQ(r.denied, c.denied);
    // The message number is printed in hex, both parameters in decimal: 32769 is 0x8001, the
    // query-remove event, and 18193 is the node 0x4711 taken from the broadcast data.
    EXPECT_EQ(child.Line(), "msg 0219 32769 18193");
  }
}

TEST(Session, OwnWindowsHearTheBroadcastToo) {
  testsupport::TempMachineRoot root;
  DWORD seen = 0;
  const HWND h = CreateWindowHandle([&](HWND, UINT m, WPARAM, LPARAM l) -> LRESULT {
    if (m == WM_DEVICECHANGE) seen = reinterpret_cast<const DEV_BROADCAST_DEVNODE*>(l)->dbcd_devnode;
    return BROADCAST_QUERY_DENY;
  });
  const auto r = BroadcastSystemMessage(WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, DevnodeQuery(7));
  // Nothing pumps messages in between, so the window procedure must have run before the broadcast
  // returned.
  EXPECT_EQ(seen, 7u);
  EXPECT_TRUE(r.denied);
  DestroyWindow(h);
  StopSessionEndpoint();
}

TEST(Session, EndOfSessionAsksThenEndsOtherPrograms) {
  testsupport::TempMachineRoot root;
  {
    WindowChild refusing("0");
    ASSERT_EQ(refusing.Line(), "ready");
    EXPECT_FALSE(ExitWindowsEx(EWX_LOGOFF, 0));
    EXPECT_EQ(refusing.Line(), "msg 0011 0 0");
    // A refusal must leave the child running, so this waits out the full 200 ms. The enclosing
    // block then kills the child, which keeps its refusal from blocking the second request.
    EXPECT_FALSE(refusing.Ends(200));
  }
  WindowChild agreeing("1");
  ASSERT_EQ(agreeing.Line(), "ready");
  EXPECT_TRUE(ExitWindowsEx(EWX_LOGOFF, 0));
  EXPECT_EQ(agreeing.Line(), "msg 0011 0 0");
  EXPECT_EQ(agreeing.Line(), "msg 0016 1 0");
  EXPECT_TRUE(agreeing.Ends(3000));
}

TEST(Session, TerminationSignalsArriveAsTheEndOfTheSession) {
  testsupport::TempMachineRoot root;
  for (int sig : {SIGTERM, SIGINT}) {
    WindowChild child("1");
    ASSERT_EQ(child.Line(), "ready");
    child.Signal(sig);
    // A signal brings no 0011 query first: the child is told the session ends and cannot refuse.
    EXPECT_EQ(child.Line(), "msg 0016 1 0") << sig;
    EXPECT_TRUE(child.Ends(3000)) << sig;
  }
}

// A box open when the session ends is closed and answered as its Cancel; boxes asked for after
// it are not shown at all.
TEST(Session, TheEndOfTheSessionClosesOpenBoxesAsTheirCancel) {
  testsupport::TempMachineRoot root;
  struct Case {
    UINT flags;
    int answer;
  } cases[] = {{MB_OK, IDOK}, {MB_YESNO, IDNO}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO | MB_DEFBUTTON2, IDNO}};
  int closed = 0;
  std::vector<UINT> shown;
  const MessageBoxCloser previousCloser = SetMessageBoxCloser([&] { ++closed; });
  const MessageBoxPeer previousPeer = SetMessageBoxPeer([&](const MessageBoxRequest& box) {
    shown.push_back(box.flags);
    // Only the first box broadcasts. The peer still returns IDYES afterwards, yet the caller must
    // get IDNO, the cancel answer of a yes/no box.
    if (shown.size() == 1) BroadcastSystemMessage(WM_ENDSESSION, 1, {});  // while the box is open
    return IDYES;
  });
  EXPECT_EQ(MessageBoxA(0, "Removal?", "Warning", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(SessionEnded());
  for (const Case& c : cases) EXPECT_EQ(MessageBoxA(0, "text", "caption", c.flags), c.answer) << c.flags;
  // Still 1 after the four further boxes: they were answered from their flags without reaching the
  // peer.
  EXPECT_EQ(shown.size(), 1u);

  BeginSessionForTests();
  EXPECT_EQ(MessageBoxA(0, "text", "caption", MB_YESNO), IDYES);
  // Both callbacks capture locals of this test by reference, so they must be replaced before it
  // returns.
  SetMessageBoxPeer(previousPeer);
  SetMessageBoxCloser(previousCloser);
  StopSessionEndpoint();
}

}  // namespace
