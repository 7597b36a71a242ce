/*
 * Checks how a command line is split into arguments, how programs are started and report their
 * exit codes, and how mouse events on a tray icon reach its window. The start tests run the same
 * helper program, whose first argument selects what it does, and wait on the process handle before
 * looking at its results. The tray test puts a recording object in place of the notification area.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/shell/shell.h"
#include "platform/user/user.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait.h"

namespace {

// A backslash is literal unless it precedes a quote: a\\b keeps both, a\"b yields a"b, and in
// "a\\" b the pair becomes one backslash while the quote closes the argument. Inside quotes a
// doubled quote stands for one. Quotes in mid-word join rather than split, and "" is one empty
// argument whereas an empty line has none.
TEST(CommandLine, SplitsAsTheWindowsRuntimeDoes) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"tarndrv.DRV,DriverConfig getstates $00870000 #008F0000",
       {"tarndrv.DRV,DriverConfig", "getstates", "$00870000", "#008F0000"}},
      {"  a\t b  ", {"a", "b"}},
      {"\"with blanks\" x", {"with blanks", "x"}},
      {"a\"b c\"d", {"ab cd"}},
      {R"(a\\b)", {R"(a\\b)"}},
      {R"(a\"b)", {"a\"b"}},
      {R"("a\\" b)", {R"(a\)", "b"}},
      {R"("say ""hi""")", {"say \"hi\""}},
      {"\"\"", {""}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(ProgramStart, ParametersArriveExactly) {
  testsupport::TempMachineRoot root;
  SHELLEXECUTEINFOA info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "platform_test_child.exe";
  const std::string out = (root.path() / "args.txt").string();
  // The output path is quoted in case it contains blanks. The helper consumes the mode and the
  // path, so only the six arguments after them appear in the file; single quotes group nothing and
  // stay in the text.
  const std::string params = "args-file \"" + out + R"(" "two words" $00870000 #0000ABCD "quote\"inside" 'single' a\b)";
  info.lpParameters = params.c_str();
  ASSERT_TRUE(ShellExecuteExA(&info));
  EXPECT_GT(info.hInstApp, 32);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 5000), WAIT_OBJECT_0);
  // Starts at a value the helper is not expected to return, so a call that leaves it unwritten
  // fails the check below.
  DWORD code = 99;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(info.hProcess);
  std::ifstream in(out);
  const std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "<two words>\n<$00870000>\n<#0000ABCD>\n<quote\"inside>\n<'single'>\n<a\\b>\n");
}

TEST(ProgramStart, FailuresGiveResultsOf32OrLess) {
  testsupport::TempMachineRoot root;
  struct Case {
    const char* file;
    const char* dir;
    HINSTANCE result;
  } cases[] = {{"no-such-program.exe", "", ERROR_FILE_NOT_FOUND},
               {"/nonexistent/prog", "", ERROR_FILE_NOT_FOUND},
               {"platform_test_child", "/nonexistent-dir", ERROR_PATH_NOT_FOUND}};
  for (const auto& c : cases) {
    EXPECT_EQ(ShellExecuteA(0, nullptr, c.file, "args", c.dir, SW_SHOWDEFAULT), c.result) << c.file;
  }
}

TEST(ProgramStart, ExitCodeAndStillActive) {
  testsupport::TempMachineRoot root;
  SHELLEXECUTEINFOA info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = "platform_test_child";
  info.lpParameters = "unknown-mode";
  ASSERT_TRUE(ShellExecuteExA(&info));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  // The helper exits with 2 for a mode it doesn't know, which shows that a nonzero code passes
  // through unchanged.
  EXPECT_EQ(code, 2u);
  CloseHandle(info.hProcess);
}

struct RecordingTray : TrayPeer {
  std::vector<std::pair<char, NOTIFYICONDATAA>> calls;
  // The comma operator stores a copy of the data and then reports success, so later changes to the
  // caller's structure don't alter the record.
  bool Add(const NOTIFYICONDATAA& d) override { return calls.emplace_back('A', d), true; }
  bool Modify(const NOTIFYICONDATAA& d) override { return calls.emplace_back('M', d), true; }
  bool Delete(const NOTIFYICONDATAA& d) override { return calls.emplace_back('D', d), true; }
};

TEST(Tray, MouseOnTheIconArrivesAsTheCallbackMessage) {
  std::vector<std::pair<UINT, LPARAM>> got;
  const HWND h = CreateWindowHandle([&](HWND, UINT m, WPARAM, LPARAM l) -> LRESULT {
    got.emplace_back(m, l);
    return 0;
  }, false);
  NOTIFYICONDATAA d;
  d.hWnd = h;
  d.uID = 1;
  d.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  d.uCallbackMessage = WM_TRAY_NOTIFY;
  d.hIcon = LoadIconA("MIXERICON");
  // Without a peer the add fails; the identical call succeeds once one is set.
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &d)) << "no notification area";
  RecordingTray tray;
  SetTrayPeer(&tray);
  EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &d));
  EXPECT_EQ(IconName(tray.calls.at(0).second.hIcon), "MIXERICON");
  TrayIconMouse(h, 1, WM_LBUTTONDBLCLK);
  TrayIconMouse(h, 1, WM_RBUTTONDOWN);
  TrayIconMouse(h, 2, WM_RBUTTONDOWN);  // not registered
  ProcessPendingMessages();
  // The click for icon 2 leaves no trace, since only id 1 was added for this window.
  EXPECT_EQ(got, (std::vector<std::pair<UINT, LPARAM>>{{WM_TRAY_NOTIFY, WM_LBUTTONDBLCLK}, {WM_TRAY_NOTIFY, WM_RBUTTONDOWN}}));
  EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &d));
  TrayIconMouse(h, 1, WM_LBUTTONDBLCLK);
  ProcessPendingMessages();
  // Once deleted, the icon produces no further messages, so the count stays at the two from
  // before.
  EXPECT_EQ(got.size(), 2u);
  // The peer was registered by address and must be cleared before the local object goes away.
  SetTrayPeer(nullptr);
  DestroyWindow(h);
}

}  // namespace
