// Both builds against what the card's installation lays down, next to everything else a machine
// holds under the same keys, sections and folders.
#include <gtest/gtest.h>

#include "platform/files/machine.h"
#include "testsupport/child.h"
#include "testsupport/msgbox_recorder.h"
#include "testsupport/temp_root.h"
#include "uninstaller/removal.h"
#include "uninstaller/startup.h"
#include "uninstaller/tests/machine_helpers.h"

namespace fs = std::filesystem;
using namespace uninsttest;
using namespace testsupport;

namespace {

// Drops status and progress, because these tests judge the machine afterwards and not the window.
// Owner 0 gives the message boxes no parent window.
class SilentView : public TRemovalView {
 public:
  void ShowStatus(const std::string&) override {}
  void ShowProgress(int) override {}
  HWND BoxOwner() override { return 0; }
};

// Other software's entries beside every place the installation writes to.
void LayDownTheRestOfTheMachine() {
  const fs::path win = machine::WindowsDir();
  const fs::path sys = machine::SystemDir();
  WriteKey(HKEY_LOCAL_MACHINE, "ENUM\\PCI\\VEN_8086&DEV_7110", {{"Class", "System"}});
  WriteKey(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
           {{"SystemTray", "SysTray.Exe"}});
  WriteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO\\ASIO Other", {{"CLSID", "{1}"}});
  WriteKey(HKEY_CURRENT_USER, "SOFTWARE\\VELTRA\\ASIO\\VELTRA Other", {{"BufferSize", "256"}});
  WriteKey(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-C000-000000000046}", {{"", "IUnknown"}});
  WriteKey(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Class\\MEDIA\\0000",
           {{"Driver", "wdmaud.drv"}});
  // This wave resource names MEDIA\0000 through its SoftwareKey. Both keys belong to wdmaud.drv,
  // so a removal that followed the link without checking the driver's name would be caught here.
  WriteKey(HKEY_LOCAL_MACHINE,
           "System\\CurrentControlSet\\Control\\MediaResources\\Wave\\wdmaud.drv<0000>",
           {{"SoftwareKey", "System\\CurrentControlSet\\Services\\Class\\MEDIA\\0000"}});
  // [TarndrvX] merely begins like the driver's own section. A removal that matched section names
  // by bare prefix would erase it.
  WriteFile(win / "system.ini", "[boot]\nshell=Explorer.exe\n\n[TarndrvX]\nkeep=1\n");
  WriteFile(win / "control.ini", "[MMCPL]\nother=other.cpl\n");
  WriteFile(win / "win.ini", "[windows]\nload=\n");
  WriteFile(sys / "wdmaud.drv");
  // Has the folder and name of an installed .inf file but does not mention the driver, so it has
  // to stay.
  WriteFile(win / "inf" / "oem0.inf", "[Version]\nClass=Display\n");
  WriteFile(win / "inf" / "other" / "Other.inf", "[Version]\nClass=Modem\n");
  WriteFile(machine::Root() / "hardware.ini", "[Hardware]\nCards=1\n");
}

// The whole machine in a form that compares with ==. The registry is held as exported text because
// FileTree leaves the registry files out of the map.
struct MachineState {
  std::string registry;
  std::map<std::string, std::string> files;
  bool operator==(const MachineState&) const = default;
};

MachineState Snapshot() {
  const auto exported = testsupport::RunProgram("tarnreg", {"export"});
  // Without this check two failed exports could both give empty text and compare as equal.
  EXPECT_EQ(exported.exitCode, 0) << exported.err;
  return {exported.out, FileTree(machine::Root())};
}

// Only a failed install counts as a test failure here. For other commands the exit code is the
// answer: the tests expect status 0 after an install, 3 after that line's removal, and 1 when a
// line is neither whole nor gone.
int TarnSetup(const std::string& command, const std::string& line) {
  const auto result = testsupport::RunProgram("tarn-setup", {command, "--line", line});
  EXPECT_TRUE(command != "install" || result.exitCode == 0) << result.err;
  return result.exitCode;
}

// The program's path without its window: Yes to the start, the driver module, the removal.
void Uninstall(const TBuildValues& build) {
  testsupport::MessageBoxRecorder boxes;
  // Answers are used up in the order the boxes appear: Yes to the start question, No to the
  // restart question.
  boxes.Answer({IDYES, IDNO});
  SilentView view;
  // A failing ASSERT leaves only this helper, so the calling test carries on and its own checks
  // still run.
  ASSERT_TRUE(ConfirmRemoval(build));
  ASSERT_TRUE(DeleteDriverModule(build));
  TRemoval(build, view).Run();
  // Just the start and restart questions are expected. A note about private files left in place,
  // for instance, would make it three boxes.
  ASSERT_EQ(boxes.boxes().size(), 2u) << boxes.boxes().back().text;
}

TEST(Installation, EachBuildRemovesItsInstallationAndNothingElse) {
  struct Case {
    const TBuildValues& build;
    const char* line;
  } cases[] = {{TarnBuild(), "tarn"}, {CorvoBuild(), "corvo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh root for each pass, so the second build does not start from what the first one left
    // behind.
    testsupport::TempMachineRoot root;
    LayDownTheRestOfTheMachine();
    // Taken after the foreign entries are laid down and before the install, so equality at the end
    // means both that the installation is gone and that the foreign entries are untouched.
    const MachineState before = Snapshot();
    TarnSetup("install", c.line);
    ASSERT_EQ(TarnSetup("status", c.line), 0);

    Uninstall(c.build);
    EXPECT_EQ(TarnSetup("status", c.line), 3);
    const MachineState after = Snapshot();
    EXPECT_EQ(after.registry, before.registry);
    EXPECT_EQ(after.files, before.files);
  }
}

TEST(Installation, CorvoBuildLeavesTheTarnLinesOwnEntries) {
  testsupport::TempMachineRoot root;
  TarnSetup("install", "tarn");
  TarnSetup("install", "corvo");

  Uninstall(CorvoBuild());
  EXPECT_EQ(TarnSetup("status", "corvo"), 3);
  // The Corvo build also deletes driver files that both lines use, such as Tarndrv.VXD. The Tarn
  // line is therefore no longer complete, but its own entries, checked below, keep it from
  // counting as removed.
  EXPECT_EQ(TarnSetup("status", "tarn"), 1);
  const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, run, "Tarn8mManager"));
  EXPECT_TRUE(ValueExists(HKEY_LOCAL_MACHINE, run, "RunTarn8mManager"));
  EXPECT_FALSE(ValueExists(HKEY_LOCAL_MACHINE, run, "CorvoManager"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\ASIO\\ASIO Tarn 8 Midi"));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "SOFTWARE\\VELTRA\\ASIO\\VELTRA Tarn 8 Midi"));
  EXPECT_TRUE(fs::exists(machine::SystemDir() / "Tarnmgr95.exe"));
  EXPECT_FALSE(fs::exists(machine::SystemDir() / "Corvo95.exe"));
}

}  // namespace
