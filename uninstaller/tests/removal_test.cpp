// The removal steps on real machine roots, without a window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "forms/inifiles/IniFiles.h"
#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "testsupport/msgbox_recorder.h"
#include "testsupport/temp_root.h"
#include "uninstaller/removal.h"
#include "uninstaller/tests/machine_helpers.h"

namespace fs = std::filesystem;
using namespace uninsttest;
using namespace testsupport;

namespace {

// What the window would have shown, in order: statuses as text, progress values as numbers.
class RecordingView : public TRemovalView {
 public:
  std::vector<std::string> shown;
  void ShowStatus(const std::string& status) override { shown.push_back(status); }
  void ShowProgress(int percent) override { shown.push_back(std::to_string(percent)); }
  HWND BoxOwner() override { return 0; }
};

// Each step shows its status and then its percentage, except that deleting common and private
// files share the step ending at 80. The tests that stop early cut this list from its end, so its
// order matters to them too.
const std::vector<std::string> kCompleteRun = {
    "Updating registry ... ",
    "20",
    "Updating system.ini ... ",
    "40",
    "Updating control.ini ... ",
    "60",
    "Deleting common driver files ... ",
    "Deleting private driver files ... ",
    "80",
    "Updating windows driver database ... ",
    "100",
    "Ready."};

const std::string kRestartQuestion =
    "Tarn 8 Midi components successfully removed.\r\n"
    "It is necessary to restart windows. Do you want to do this now?";

const std::string kInfError =
    "Error while removing Tarn 8 Midi components.\r\nCould not delete .inf file(s).";

constexpr const char* kClassKey = "System\\CurrentControlSet\\Services\\Class\\MEDIA\\0001";

// Makes the registry read-only; the process opens it again, as a new program would.
void ProtectRegistry(const fs::path& rootPath) {
  // Must come after all registry writes of a test, which would fail from here on.
  fs::permissions(rootPath / "registry.db", fs::perms::owner_read);
  testsupport::TempMachineRoot elsewhere;
  // The answer is ignored. The lookup makes the process open the registry of the other root, so
  // that the next access to rootPath has to open its file afresh and meets the new permissions or
  // contents.
  KeyExists(HKEY_LOCAL_MACHINE, "Software");
  // Puts both the environment variable and the root used inside this process back on rootPath.
  setenv("TARN_ROOT", rootPath.c_str(), 1);
  machine::SetRoot(rootPath);
}

class RemovalTest : public testing::Test {
 protected:
  // Makes a new TRemoval for each call, so a test can run it repeatedly. True means Yes to the
  // restart; false covers both a No and a removal that stopped with an error.
  bool Run(const TBuildValues& build = TarnBuild()) { return TRemoval(build, view).Run(); }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : boxes.boxes()) texts.push_back(box.text);
    return texts;
  }

  // The removal failed at the first registry key, said so, and left system.ini as it was.
  void ExpectStoppedAtTheFirstKey() {
    EXPECT_FALSE(Run());
    EXPECT_EQ(view.shown, (std::vector<std::string>{"Updating registry ... ", "Error."}));
    EXPECT_EQ(Texts(), std::vector<std::string>{
                           "Error while removing Tarn 8 Midi components.\r\n"
                           "Could not remove registry entry ENUM\\PCI\\VEN_7E5C&DEV_4A10."});
    // A bare file name refers to the Windows folder, the same file the tests write as win /
    // "system.ini".
    EXPECT_TRUE(TIniFile("system.ini").SectionExists("Tarndrv"));
  }

  testsupport::TempMachineRoot root;
  testsupport::MessageBoxRecorder boxes;
  RecordingView view;
  // Members are initialised in the order they are declared, so root has to stay above these two
  // paths; otherwise they would be read before the temporary root is in place.
  const fs::path sys = machine::SystemDir();
  const fs::path win = machine::WindowsDir();
};

TEST_F(RemovalTest, EmptyMachinePassesEveryStepAndAsksForTheRestart) {
  for (const auto& [answer, restart] : {std::pair{IDYES, true}, std::pair{IDNO, false}}) {
    testsupport::MessageBoxRecorder recorder;
    recorder.Answer({answer});
    // The view is shared by both passes, and the second would otherwise find the first run's lines
    // in front of its own.
    view.shown.clear();
    EXPECT_EQ(Run(), restart);
    // Nothing is installed here, so a missing key, section or file must count as done and not as
    // an error.
    EXPECT_EQ(view.shown, kCompleteRun);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    const auto box = recorder.boxes()[0];
    EXPECT_EQ(box.text, kRestartQuestion);
    EXPECT_EQ(box.caption, "Info");
    EXPECT_EQ(box.flags, MB_YESNO | MB_ICONINFORMATION);
  }
}

TEST_F(RemovalTest, WaveResourcesGoWithTheDriverKeyTheyName) {
  const std::string wave = "System\\CurrentControlSet\\Control\\MediaResources\\Wave";
  const std::string entry = wave + "\\Tarndrv.DRV<0000>";
  enum Kind { Missing, Empty, Existing, Dangling, NotAString };
  struct Case {
    const char* what;
    Kind kind;
  } cases[] = {{"no SoftwareKey", Missing},
               {"empty SoftwareKey", Empty},
               {"SoftwareKey of an existing key", Existing},
               {"SoftwareKey of a missing key", Dangling},
               {"SoftwareKey that is no string", NotAString}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again on each pass because the Existing case deletes it. The Settings subkey makes
    // sure that a key with children goes as well.
    WriteKey(HKEY_LOCAL_MACHINE, std::string(kClassKey) + "\\Settings", {{"Latency", "2"}});
    WriteKey(HKEY_LOCAL_MACHINE, wave + "\\wdmaud.drv<0000>", {{"SoftwareKey", kClassKey}});
    // The key is created without a SoftwareKey, which is already the Missing case. The other kinds
    // add the value to this same key.
    WriteKey(HKEY_LOCAL_MACHINE, entry, {{"Driver", "Tarndrv.DRV"}});
    if (c.kind == Empty) WriteKey(HKEY_LOCAL_MACHINE, entry, {{"SoftwareKey", ""}});
    if (c.kind == Existing) WriteKey(HKEY_LOCAL_MACHINE, entry, {{"SoftwareKey", kClassKey}});
    if (c.kind == Dangling) WriteKey(HKEY_LOCAL_MACHINE, entry, {{"SoftwareKey", "System\\Gone"}});
    if (c.kind == NotAString) WriteDwordValue(HKEY_LOCAL_MACHINE, entry, "SoftwareKey", 1);

    Run();
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, entry));
    // Only the Existing case names this key, so only there may it disappear. An empty, dangling or
    // non-string value must not delete anything else.
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, kClassKey), c.kind != Existing);
    // This entry names the same class key but stays, as entries are chosen by the driver in their
    // name and not by their SoftwareKey.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, wave + "\\wdmaud.drv<0000>"));
    EXPECT_EQ(boxes.boxes().back().text, kRestartQuestion);
  }
  // The fixture's recorder collects over all passes. One box for each case means that every run
  // asked for the restart and none reported an error.
  EXPECT_EQ(boxes.boxes().size(), std::size(cases));
}

TEST_F(RemovalTest, EveryWaveResourceOfTheDriverGoesWhateverItsCase) {
  const std::string wave = "System\\CurrentControlSet\\Control\\MediaResources\\Wave";
  WriteKey(HKEY_LOCAL_MACHINE, wave + "\\tarndrv.drv<0000>");
  WriteKey(HKEY_LOCAL_MACHINE, wave + "\\TARNDRV.DRV<0001>");
  // The base name alone is not enough: the entry must name the .drv file, so this one stays.
  WriteKey(HKEY_LOCAL_MACHINE, wave + "\\Tarndrv.VXD<0000>");
  Run();
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, wave + "\\tarndrv.drv<0000>"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, wave + "\\TARNDRV.DRV<0001>"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, wave + "\\Tarndrv.VXD<0000>"));
}

TEST_F(RemovalTest, OnlyTheDriverSectionsOfSystemIniAreErased) {
  // [TARNDRV] matches in another case, and [Tarndrv xyz] matches because a space follows the name.
  // In [TarndrvX] and [Tarndrv.drv] the name runs on without a space, so they belong to others.
  WriteFile(win / "system.ini",
            "[boot]\nshell=Explorer.exe\n[TARNDRV]\nVersion=4.02\n[Tarndrv xyz]\nCards=2\n"
            "[TarndrvX]\nkeep=1\n[Tarndrv.drv]\nkeep=2\n[386Enh]\ndevice=*vmm\n");
  Run();
  EXPECT_EQ(TIniFile("system.ini").ReadSections(),
            (std::vector<std::string>{"boot", "TarndrvX", "Tarndrv.drv", "386Enh"}));
  EXPECT_EQ(TIniFile("system.ini").ReadString("boot", "shell", ""), "Explorer.exe");
}

TEST_F(RemovalTest, ControlPanelEntryGoesAndTheRestOfItsSectionStays) {
  WriteFile(win / "control.ini", "[MMCPL]\nTarndrvApplet=Tarndrvcfg.dll\nother=x.cpl\n");
  Run();
  // Only the driver's own value is taken out; erasing the whole section would lose other.cpl's
  // kind of entry, here x.cpl.
  EXPECT_EQ(TIniFile("control.ini").ReadSection("MMCPL"), std::vector<std::string>{"other"});
}

TEST_F(RemovalTest, InfFilesAreReadWhereTheDriverDatabaseKeepsThem) {
  const std::string mention = "[CopyList]\r\ntarndrv.drv\r\n";
  struct Case {
    fs::path file;
    std::string text;
    // In the inf folder only files named oem*.inf are candidates, in inf\other every .inf file. A
    // candidate goes only if its text mentions tarndrv.drv in any case, so oem5.inf, which names
    // just the .VXD, stays.
    bool removed;
  } cases[] = {
      {win / "inf" / "oem3.inf", mention, true},
      {win / "inf" / "OEM4.INF", "; x\nTARNDRV.DRV", true},
      {win / "inf" / "oem5.inf", "[Version]\nTarndrv.VXD\n", false},
      {win / "inf" / "wave.inf", mention, false},  // not from an installation: never read
      {win / "inf" / "other" / "VeltraTarn8M.inf", mention, true},
      {win / "inf" / "other" / "foreign.inf", "[Version]\n", false},
      {win / "inf" / "other" / "notes.txt", mention, false},
  };
  for (const auto& c : cases) WriteFile(c.file, c.text);
  Run();
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(c.file), c.removed) << c.file;
  // Files left alone on purpose are no failure, so the restart question is the only box.
  EXPECT_EQ(Texts(), std::vector<std::string>{kRestartQuestion});
}

TEST_F(RemovalTest, PrivateFilesThatStayAreReportedOnceAndTheRemovalGoesOn) {
  for (const char* f : {"asiotarndrv.dll", "corvo.exe", "Tarndrv.bit"}) WriteFile(sys / f);
  WriteFile(win / "Tarndrvmix.ini", "[Card1]\nOut1=0\n");
  WriteFile(win / "inf" / "oem1.inf", "Tarndrv.DRV\n");
  // Two files in different folders are held, yet a single note is expected for both.
  FileInUse mixer(win / "Tarndrvmix.ini");
  FileInUse dll(sys / "asiotarndrv.dll");

  // OK closes the note and Yes accepts the restart, which is why Run returns true although files
  // were left.
  boxes.Answer({IDOK, IDYES});
  EXPECT_TRUE(Run(CorvoBuild()));
  // Private files that stay do not break the sequence: every step is shown and no "Error."
  // appears.
  EXPECT_EQ(view.shown, kCompleteRun);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  const auto info = boxes.boxes()[0];
  EXPECT_EQ(info.text,
            "Could not remove all driver files. This is not critical because this files will be "
            "overwritten by new driver files.");
  EXPECT_EQ(info.caption, "Info");
  EXPECT_EQ(info.flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(boxes.boxes()[1].text,
            "Corvo components successfully removed.\r\n"
            "It is necessary to restart windows. Do you want to do this now?");
  EXPECT_TRUE(fs::exists(win / "Tarndrvmix.ini"));
  EXPECT_TRUE(fs::exists(sys / "asiotarndrv.dll"));
  EXPECT_FALSE(fs::exists(sys / "corvo.exe"));
  EXPECT_FALSE(fs::exists(sys / "Tarndrv.bit"));
  // The .inf step comes after the private files, so this shows that the removal really went on.
  EXPECT_FALSE(fs::exists(win / "inf" / "oem1.inf"));
}

TEST_F(RemovalTest, CommonFilesThatStayAreNotMentioned) {
  for (const char* f : {"Tarndrv.VXD", "tarndrvcfg.dll", "Tarndrvdlg.dll", "Tarnmgr95.exe"}) {
    WriteFile(sys / f);
  }
  FileInUse service(sys / "Tarndrv.VXD");
  Run();
  // The counterpart of the private files: a common file that stays brings up no note at all.
  EXPECT_EQ(Texts(), std::vector<std::string>{kRestartQuestion});
  EXPECT_TRUE(fs::exists(sys / "Tarndrv.VXD"));
  for (const char* f : {"tarndrvcfg.dll", "Tarndrvdlg.dll", "Tarnmgr95.exe"}) {
    // One file in use must not keep the rest of the list from being deleted.
    EXPECT_FALSE(fs::exists(sys / f)) << f;
  }
}

TEST_F(RemovalTest, AnInfFileThatCannotBeReadOrDeletedStopsTheRemoval) {
  const fs::path oem = win / "inf" / "oem2.inf";
  const fs::path later = win / "inf" / "other" / "x.inf";
  struct Case {
    const char* what;
    // Puts oem2.inf into a state that makes the removal fail. The returned pointer keeps a hold on
    // the file for as long as it lives, and is null where the file's own state is enough.
    std::function<std::shared_ptr<void>()> spoil;
  } cases[] = {
      {"read error",
       [&]() -> std::shared_ptr<void> {
         // Reading this file fails with an I/O error, whoever runs the test.
         fs::create_symlink("/proc/self/mem", oem);
         return nullptr;
       }},
      {"held in use",
       [&] {
         WriteFile(oem, "Tarndrv.DRV\n");
         return std::make_shared<FileInUse>(oem);
       }},
      {"read-only",
       [&]() -> std::shared_ptr<void> {
         WriteFile(oem, "Tarndrv.DRV\n");
         // Under Windows a read-only file cannot be deleted, and the removal is expected to meet
         // the same refusal here.
         fs::permissions(oem, fs::perms::owner_read);
         return nullptr;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::MessageBoxRecorder recorder;
    view.shown.clear();
    WriteFile(later, "Tarndrv.DRV\n");
    // Has to stay alive through Run. If the result were dropped, the file would be free again
    // before the removal reached it.
    const auto held = c.spoil();
    EXPECT_FALSE(Run());
    // Without "100" and "Ready." the first ten of the twelve entries remain, ending with the
    // driver database status. "Error." then takes the place of the percentage.
    const std::vector<std::string> stopped(kCompleteRun.begin(), kCompleteRun.end() - 2);
    auto expected = stopped;
    expected.push_back("Error.");
    EXPECT_EQ(view.shown, expected);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    EXPECT_EQ(recorder.boxes()[0].text, kInfError);
    EXPECT_EQ(recorder.boxes()[0].caption, "Error");
    EXPECT_EQ(recorder.boxes()[0].flags, MB_OK | MB_ICONSTOP);
    // This file mentions the driver and would be deleted in its turn. It survives because the step
    // ends at the first failure, and oem2.inf comes before the files in inf\other.
    EXPECT_TRUE(fs::exists(later));
    // Clears the path for the next case, which creates it anew. For the symbolic link this removes
    // the link and not its target.
    fs::remove(oem);
  }
}

TEST_F(RemovalTest, ARegistryKeyThatCannotBeDeletedStopsTheRemoval) {
  WriteKey(HKEY_LOCAL_MACHINE, "ENUM\\PCI\\VEN_7E5C&DEV_4A10", {{"Class", "MEDIA"}});
  // Not touched by the failure itself; the shared check looks for this section to prove that the
  // later steps did not run.
  WriteFile(win / "system.ini", "[Tarndrv]\nVersion=4.02\n");
  ProtectRegistry(root.path());

  ExpectStoppedAtTheFirstKey();
}

// A damaged registry answers with errors that are not "not found": the removal stops at the
// first key instead of passing every key over as absent and reporting success.
TEST_F(RemovalTest, ADamagedRegistryStopsTheRemovalAtItsFirstKey) {
  WriteFile(win / "system.ini", "[Tarndrv]\nVersion=4.02\n");
  WriteFile(sys / "Tarndrv.VXD");
  // These bytes are no registry database, so opening the file gives an error other than "not
  // found".
  WriteFile(root.path() / "registry.db", std::string(4096, 'x'));
  // Needed here for the reopening as much as for the permissions: a registry already open in this
  // process might not notice the overwritten file.
  ProtectRegistry(root.path());

  ExpectStoppedAtTheFirstKey();
  EXPECT_TRUE(fs::exists(sys / "Tarndrv.VXD"));
}

TEST_F(RemovalTest, ASystemIniThatCannotBeWrittenRaisesTheIniFileError) {
  WriteFile(win / "system.ini", "[Tarndrv]\nVersion=4.02\n");
  WriteFile(sys / "Tarndrv.VXD");
  fs::permissions(win / "system.ini", fs::perms::owner_read);
  // The removal's own errors end inside Run with a box and false. The ini file's exception passes
  // through instead, so the caller has to handle it.
  try {
    Run();
    ADD_FAILURE() << "no error";
  } catch (const EIniFileException& error) {
    EXPECT_STREQ(error.what(), "nach system.ini kann nicht geschrieben werden");
  }
  // The status stays at the step that failed, without "Error.", since the exception bypasses that
  // display.
  EXPECT_EQ(view.shown, (std::vector<std::string>{"Updating registry ... ", "20",
                                                  "Updating system.ini ... "}));
  // No box comes from the removal itself; in the whole program the application shows the message.
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_TRUE(fs::exists(sys / "Tarndrv.VXD"));
}

}  // namespace
