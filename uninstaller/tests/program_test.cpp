// The program from start to end, in this process: question, driver module, progress window,
// restart; and both builds' version blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>


#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "platform/user/session.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"
#include "uninstaller/mainf.h"
#include "uninstaller/program.h"
#include "uninstaller/tests/machine_helpers.h"
#include "testsupport/processes.h"
#include "uninstaller/tests/uninstaller_fixture.h"

namespace fs = std::filesystem;
using namespace uninsttest;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

const std::string kStartQuestion =
    "This program will remove all Tarn 8 Midi software components from your computer.\r\n"
    "Do you want to proceed?";

// A few pieces of an installation, enough to see whether the removal ran.
void LayDownDriver() {
  WriteFile(machine::SystemDir() / "Tarndrv.DRV");
  WriteFile(machine::SystemDir() / "Tarndrv.VXD");
  WriteFile(machine::WindowsDir() / "system.ini", "[Tarndrv]\nVersion=4.02\n");
  WriteKey(HKEY_LOCAL_MACHINE, "ENUM\\PCI\\VEN_7E5C&DEV_4A10");
}

// True only while all three pieces are there, so losing a single one shows up. The section in
// system.ini is not looked at.
bool DriverLaidDown() {
  return fs::exists(machine::SystemDir() / "Tarndrv.DRV") &&
         fs::exists(machine::SystemDir() / "Tarndrv.VXD") &&
         KeyExists(HKEY_LOCAL_MACHINE, "ENUM\\PCI\\VEN_7E5C&DEV_4A10");
}

std::vector<std::string> Captions(const testsupport::MessageBoxRecorder& recorder) {
  std::vector<std::string> captions;
  for (const auto& box : recorder.boxes()) captions.push_back(box.caption);
  return captions;
}

TEST(Version, EachBuildShowsItsVersionBlock) {
  struct Case {
    // Serves both as the name to run and as the expected InternalName. The file name is kept apart
    // because only the Corvo block carries ".exe".
    const char* program;
    const char* version;
    const char* fileName;
  } cases[] = {{"tarnuninst", "4.02 (4.0.2.0)", "tarnuninst"},
               {"corvouninst", "4.01 (4.0.1.0)", "corvouninst.exe"}};
  for (const auto& c : cases) {
    const auto result = testsupport::RunProgram(c.program, {"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, std::string("FileDescription: Unistaller for VELTRA Audio Drivers\n") +
                              "FileVersion: " + c.version + "\n" +
                              "InternalName: " + c.program + "\n" +
                              "OriginalFilename: " + c.fileName + "\n" +
                              "ProductName: Veltra Sound Systems for Windows 95/98 (TM)\n" +
                              "ProductVersion: " + c.version + "\n");
  }
  // An unknown switch must end with code 2 and the usage line instead of starting a removal.
  const auto wrong = testsupport::RunProgram("tarnuninst", {"--remove-all"});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_EQ(wrong.err, "usage: tarnuninst [--version]\n");
}

// The environment variable as it was, put back at the end of the scope.
class ScopedVariable {
 public:
  // Keeps the pointer to the name, not a copy, so the name must outlive the object; the string
  // literals used here do. The value is copied, because a later setenv or unsetenv may invalidate
  // what getenv returned.
  explicit ScopedVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  // An empty optional means the variable was not set, which differs from set but empty, so it is
  // unset again and not set to "".
  ~ScopedVariable() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Without a display the manager and both uninstallers say so in one line, fail, and change
// nothing on the machine.
TEST_F(UninstallerTest, WithoutADisplayEveryProgramSaysSoAndChangesNothing) {
  LayDownDriver();
  // The three guards must exist before the first unsetenv, or they would save the changed values.
  const ScopedVariable platform("QT_QPA_PLATFORM");
  const ScopedVariable display("DISPLAY");
  const ScopedVariable wayland("WAYLAND_DISPLAY");
  // QT_QPA_PLATFORM can choose a platform that needs no display, and WAYLAND_DISPLAY can offer
  // another one. With both gone, DISPLAY alone decides.
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("WAYLAND_DISPLAY");
  for (const char* program : {"tarnmgr", "tarnuninst", "corvouninst"}) {
    // The empty string stands for an unset DISPLAY; ":97" is a display that is named but expected
    // not to answer.
    for (const char* value : {"", ":97"}) {
      SCOPED_TRACE(std::string(program) + " DISPLAY=" + value);
      if (*value == '\0') {
        unsetenv("DISPLAY");
      } else {
        setenv("DISPLAY", value, 1);
      }
      const auto run = testsupport::RunProgram(program, {});
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.out, "");
      // The position is 0 only if the text starts with this message; what follows it is left open.
      EXPECT_EQ(run.err.rfind(std::string(program) + ": a display is needed", 0), 0u) << run.err;
      // One newline means one line, so extra output from a library would fail here.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_TRUE(DriverLaidDown());
    }
  }
}

TEST_F(UninstallerTest, AnswerOtherThanYesChangesNothing) {
  LayDownDriver();
  for (int answer : {IDNO, IDCANCEL}) {
    // A recorder for each answer, so the box count starts at zero on every pass.
    testsupport::MessageBoxRecorder recorder;
    recorder.Answer({answer});
    // Declining is a normal end with code 0; the driver module in use gives 1.
    EXPECT_EQ(RunUninstaller(TarnBuild()), 0);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    const auto box = recorder.boxes()[0];
    EXPECT_EQ(box.text, kStartQuestion);
    EXPECT_EQ(box.caption, "Warning");
    // MB_DEFBUTTON2 makes No the default, so pressing Enter by accident removes nothing.
    EXPECT_EQ(box.flags, MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2);
    EXPECT_TRUE(DriverLaidDown());
  }
}

TEST_F(UninstallerTest, DriverModuleInUseStopsBeforeAnythingIsRemoved) {
  struct Case {
    const TBuildValues& build;
    const char* message;
  } cases[] = {
      {TarnBuild(),
       "Tarn 8 Midi Drivers are still in use. First please first deactivate or remove all Tarn 8 "
       "Midi devices from the Device Manager or start Windows in SAFE MODE."},
      {CorvoBuild(),
       "Corvo Drivers are still in use. First please first deactivate or remove all Corvo "
       "devices from the Device Manager or start Windows in SAFE MODE."},
  };
  LayDownDriver();
  // The file was laid down as Tarndrv.DRV and is held under a lower-case name, so the case of the
  // name must not matter. Both builds must stop at this one module.
  FileInUse loaded(machine::SystemDir() / "tarndrv.drv");
  for (const auto& c : cases) {
    testsupport::MessageBoxRecorder recorder;
    // Only the start question needs an answer, as the error box after it takes its default.
    recorder.Answer({IDYES});
    EXPECT_EQ(RunUninstaller(c.build), 1);
    ASSERT_EQ(recorder.boxes().size(), 2u);
    const auto box = recorder.boxes()[1];
    EXPECT_EQ(box.text, c.message);
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.flags, MB_OK | MB_ICONSTOP);
    EXPECT_TRUE(DriverLaidDown());
  }
}

TEST_F(UninstallerTest, ProgressWindowRunsTheRemovalOnceAndClosesItself) {
  LayDownDriver();
  // Answers the restart question. The start question belongs to RunUninstaller, which this test
  // bypasses by creating the form itself.
  boxes.Answer({IDNO});
  Application->CreateForm(frmMain, CorvoBuild());
  EXPECT_EQ(frmMain->Caption(), "CorvoRemover");
  EXPECT_EQ(frmMain->ClientWidth(), 275);
  EXPECT_EQ(frmMain->ClientHeight(), 87);
  // Returns once the window has closed itself. The form object outlives that, so its controls can
  // still be read below.
  Application->Run();
  EXPECT_EQ(frmMain->ProgressBar->Position(), 100);
  EXPECT_EQ(frmMain->lbAction->Caption(), "Ready.");
  EXPECT_FALSE(frmMain->RestartRequested());
  EXPECT_EQ(Captions(boxes), std::vector<std::string>{"Info"});
  // Activated again, as when a message box closes: the removal does not start a second time.
  frmMain->PeerActivated(false);
  frmMain->PeerActivated(true);
  // Handles whatever the activation may have queued. Without it a second removal could be waiting
  // unseen and the box count would still be 1.
  Application->ProcessMessages();
  EXPECT_EQ(boxes.boxes().size(), 1u);
  FreeAndNil(frmMain);
  // The Corvo build deletes this file in spite of its name, because both lines share it.
  EXPECT_FALSE(fs::exists(machine::SystemDir() / "Tarndrv.VXD"));
}

TEST_F(UninstallerTest, AnUnwritableSystemIniReachesTheStandardErrorBox) {
  LayDownDriver();
  fs::permissions(machine::WindowsDir() / "system.ini", fs::perms::owner_read);
  boxes.Answer({IDYES});
  // The exception ends in the application's error box and does not become an exit code, so the
  // result is still 0.
  EXPECT_EQ(RunUninstaller(TarnBuild()), 0);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  const auto box = boxes.boxes()[1];
  EXPECT_EQ(box.text, "nach system.ini kann nicht geschrieben werden");
  // The caption is the application's title; a box for one of the removal's own errors would say
  // "Error".
  EXPECT_EQ(box.caption, "Tarn 8 Midi Deinstallation");
  EXPECT_EQ(box.flags, MB_OK | MB_ICONSTOP);
  // The system.ini step comes before the deletion of files, so the driver file must still be
  // there.
  EXPECT_TRUE(fs::exists(machine::SystemDir() / "Tarndrv.VXD"));
}

// The programs of the session, one of which would refuse to end, and the installed card service.
TEST_F(UninstallerTest, AcceptedRestartEndsTheProgramsOfTheSession) {
  ASSERT_EQ(testsupport::RunProgram("tarn-setup", {"install"}).exitCode, 0);
  // WM_NULL asks nothing of its receivers, so broadcasting it merely counts the windows that can
  // be reached.
  const auto windows = [] { return BroadcastSystemMessage(WM_NULL, 0, {}).windowsReached; };
  // Counted before the two processes start, so that their windows can be told from those already
  // there.
  const int ownWindows = windows();
  Process refusing(testsupport::ProgramPath("platform_test_child"), {"window", "0"});
  Process service((machine::SystemDir() / "Tarndrv.VXD").string(), {"--foreground"});
  // Both processes must have their window before the removal begins, or the restart could pass
  // them by. With 1 window of its own, the test waits for 3.
  ASSERT_TRUE(testsupport::WaitFor([&] { return windows() == ownWindows + 2; }));

  boxes.Answer({IDYES});  // then every box its default: OK, and Yes to the restart
  EXPECT_EQ(RunUninstaller(TarnBuild()), 0);
  EXPECT_EQ(boxes.boxes().front().caption, "Warning");
  EXPECT_EQ(boxes.boxes().back().text,
            "Tarn 8 Midi components successfully removed.\r\n"
            "It is necessary to restart windows. Do you want to do this now?");
  EXPECT_EQ(refusing.Wait(5s), 0);
  // Any exit status will do for the service; what counts is that it ended within five seconds.
  EXPECT_TRUE(service.Wait(5s).has_value());
}

}  // namespace
