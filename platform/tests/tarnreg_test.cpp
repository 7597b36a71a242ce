/*
 * Runs tarnreg as a child process against a fresh machine root and judges it by exit code,
 * standard output and standard error. Input reaches it as REGEDIT4 files written into that root,
 * or as rows put straight into the database where import would refuse them. Each run is a new
 * process, so what one run leaves for the next is what the root holds on disk. Several case tables
 * rely on this: their rows run in order on one root, and a delete in one row decides what a later
 * row finds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testsupport/no_room.h"
#include "registry_rows.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

// Holds what a parser can easily lose: escaped quotes and backslashes, a default value, a hex list
// continued on a second line and key names with spaces. The dword 0000002a comes back from a query
// as 42, and the split hex list is one value of three bytes, 01 02 ff.
const char* const kTree =
    "REGEDIT4\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Veltra\\Tarn]\n"
    "@=\"default \\\"quoted\\\" c:\\\\path\"\n"
    "\"Zeta\"=dword:0000002a\n"
    "\"alpha\"=hex:01,02,\\\n"
    "  ff\n"
    "\"Multi\"=hex(7):61,00,00\n"
    "\n"
    "[HKEY_CURRENT_USER\\software\\Veltra\\Tarn 8 Midi\\Tarn 8 Midi Analog Inputs]\n"
    "\"Top\"=dword:00000010\n";

// The option is put in front of the command, the one place where main accepts it.
testsupport::ChildResult Tarnreg(const fs::path& root, std::vector<std::string> args) {
  args.insert(args.begin(), {"--root", root.string()});
  return testsupport::RunProgram("tarnreg", args);
}

// The temporary stream closes at the end of its statement, so the text is on disk before a child
// reads it. Binary mode keeps zero bytes and line ends as given, and each call replaces the
// previous in.reg of that folder.
fs::path WriteFile(const fs::path& dir, const std::string& text) {
  const fs::path p = dir / "in.reg";
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

TEST(Tarnreg, ExportImportExportGivesTheSameText) {
  testsupport::TempMachineRoot first;
  testsupport::TempMachineRoot second;
  auto r = Tarnreg(first.path(), {"import", WriteFile(first.path(), kTree).string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto exported = Tarnreg(first.path(), {"export"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // Export joins the continued hex line, so its text differs from kTree; the round trip is
  // therefore judged between two exports and not against the input.
  EXPECT_NE(exported.out.find("\"alpha\"=hex:01,02,ff\n"), std::string::npos) << exported.out;
  r = Tarnreg(second.path(), {"import", WriteFile(second.path(), exported.out).string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The second root knows nothing but the exported text, so a value that export dropped or import
  // misread would show up as a difference here.
  EXPECT_EQ(Tarnreg(second.path(), {"export"}).out, exported.out);
}

TEST(Tarnreg, QueryAndDelete) {
  testsupport::TempMachineRoot root;
  ASSERT_EQ(Tarnreg(root.path(), {"import", WriteFile(root.path(), kTree).string()}).exitCode, 0);
  // The order of the rows matters: Zeta is read as 42, deleted, then missed, and the same goes for
  // the whole Veltra tree. An empty value name asks for the key's default value, and a key that
  // holds only subkeys prints their names with a backslash at the end.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  } cases[] = {
      {{"query", "HKLM\\software\\veltra\\tarn", "zeta"}, 0, "42\n"},
      {{"query", "HKLM\\software\\veltra\\tarn", ""}, 0, "default \"quoted\" c:\\path\n"},
      {{"query", "HKEY_LOCAL_MACHINE\\Software"}, 0, "Veltra\\\n"},
      {{"delete", "HKLM\\Software\\Veltra\\Tarn", "Zeta"}, 0, ""},
      {{"query", "HKLM\\Software\\Veltra\\Tarn", "Zeta"}, 1, ""},
      {{"delete", "HKLM\\Software\\Veltra"}, 0, ""},
      {{"query", "HKLM\\Software\\Veltra\\Tarn"}, 1, ""},
      {{"delete", "HKLM\\Nope"}, 1, ""},
      {{"query", "HKXX\\Software"}, 1, ""},
  };
  for (const auto& c : cases) {
    const auto r = Tarnreg(root.path(), c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << " " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1];
    if (c.exitCode != 0) {
      EXPECT_NE(r.err.find("tarnreg: "), std::string::npos);
    }
  }
}

TEST(Tarnreg, AFileWithAnErrorChangesNothingAndNamesTheLine) {
  testsupport::TempMachineRoot root;
  struct Case {
    std::string text;
    std::string where;
  } cases[] = {
      {"REGEDIT4\n\n[HKLM\\A]\n\"x\"=dword:1\n\"y\"=dword:zz\n", ":5: bad dword"},
      {"REGEDIT4\n\"x\"=\"outside\"\n", ":2: value outside a key"},
      {"REGEDIT4\n[HKEY_NOWHERE\\A]\n", ":2: unknown root key"},
      {"[HKLM\\A]\n\"x\"=\"1\"\n", ":1: not a REGEDIT4 file"},
      {"REGEDIT4\n[HKLM\\A]\n\"x\"=hex:1,2\n", ":3: bad hex data"},
      {"REGEDIT4\n\n[HKLM\\A\\" + std::string(256, 'k') + "\\B]\n", ":3: key name longer than 255 characters"},
      {"REGEDIT4\n[HKLM\\A]\n\n\"" + std::string(16384, 'v') + "\"=\"x\"\n",
       ":4: value name longer than 16383 characters"},
      {"REGEDIT4\n[HKLM\\A\\a" + std::string(1, '\0') + "b]\n", ":2: key name with a zero byte"},
      {"REGEDIT4\n[HKLM\\A]\n\"a" + std::string(1, '\0') + "\"=\"x\"\n", ":3: value name with a zero byte"},
  };
  for (const auto& c : cases) {
    const auto r = Tarnreg(root.path(), {"import", WriteFile(root.path(), c.text).string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.where), std::string::npos) << r.err;
  }
  EXPECT_EQ(Tarnreg(root.path(), {"export"}).out, "REGEDIT4\n\n");
}

// What import would refuse, held by a damaged store, fails export and query with its name; a tree
// of any depth is deleted.
TEST(Tarnreg, ExportRefusesWhatImportWouldRefuseAndDeleteTakesAnyDepth) {
  testsupport::TempMachineRoot root;
  ASSERT_EQ(Tarnreg(root.path(), {"import", WriteFile(root.path(), "REGEDIT4\n[HKLM\\T]\n").string()}).exitCode, 0);
  // Puts a key whose name holds a line feed, char(10), below T. The import above has to run first,
  // since the inner SELECT looks up the row of T that it made.
  registry_rows::Run(root.path(), "INSERT INTO keys(parent, name) VALUES("
                                  "(SELECT id FROM keys WHERE parent = 1 AND name = 'T'), 'a' || char(10) || 'b')");
  registry_rows::AddChain(root.path(), "Deep", 100000);
  // Each delete clears one obstacle: without the line break key, T exports again, but a full
  // export still stops at Deep until that is deleted too. The arguments hold a real line feed,
  // while the message spells it as a backslash and an n and so stays on one line.
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  } cases[] = {
      {{"export", "HKLM\\T"}, 1, "tarnreg: HKEY_LOCAL_MACHINE\\T\\a\\nb: key name with a line break\n"},
      {{"query", "HKLM\\T\\a\nb"}, 1, "tarnreg: HKEY_LOCAL_MACHINE\\T\\a\\nb: key name with a line break\n"},
      {{"delete", "HKLM\\T\\a\nb"}, 0, ""},
      {{"export", "HKLM\\T"}, 0, ""},
      {{"export"}, 1, "key deeper than 512 levels\n"},
      {{"delete", "HKLM\\Deep"}, 0, ""},
      {{"export"}, 0, ""},
  };
  for (const auto& c : cases) {
    const auto r = Tarnreg(root.path(), c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << r.err;
    // Compares just the end of the error, because the full export names the deep key's path before
    // the reason. For "key deeper than 512 levels" and its line feed that is the last 27
    // characters; std::min keeps the start position from wrapping when the error is shorter than
    // expected.
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), c.err.size())), c.err) << c.args[0];
    if (r.exitCode != 0) {
      // A refused export must not leave half a file on standard output.
      EXPECT_EQ(r.out, "") << c.args[0];
    }
  }
  EXPECT_EQ(Tarnreg(root.path(), {"export"}).out, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\T]\n\n");
}

// A program that starts on a full disk reads the registry and makes nothing beside it; a write
// says why it failed, and goes through once there is room.
TEST(Tarnreg, AFullDiskKeepsTheRegistryReadableAndAWriteSaysWhyItFailed) {
  testsupport::TempMachineRoot root;
  ASSERT_EQ(Tarnreg(root.path(), {"import", WriteFile(root.path(), kTree).string()}).exitCode, 0);
  const auto exported = Tarnreg(root.path(), {"export"});
  // Written before the room runs out, as the test itself could not create it afterwards.
  const fs::path change = root.path() / "change.reg";
  std::ofstream(change) << "REGEDIT4\n[HKLM\\New]\n";
  const std::string db = (root.path() / "registry.db").string();
  {
    // The shortage lasts as long as this object, so the closing brace of the block ends it and the
    // import after it can succeed. The failing import prints two lines: the registry names the
    // database and the cause, then tarnreg names the file it was importing.
    NoRoomForFiles full;
    struct Case {
      std::vector<std::string> args;
      int exitCode;
      std::string out;
      std::string err;
    } cases[] = {
        {{"export"}, 0, exported.out, ""},
        {{"query", "HKLM\\Software\\Veltra\\Tarn", "Zeta"}, 0, "42\n", ""},
        {{"import", change.string()},
         1,
         "",
         "tarnreg: registry: " + db + ": no room to write beside it: File too large (the registry database cannot be written)\n"
         "tarnreg: " + change.string() + ": the registry database cannot be written\n"},
    };
    for (const auto& c : cases) {
      const auto r = Tarnreg(root.path(), c.args);
      EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << r.err;
      EXPECT_EQ(r.out, c.out) << c.args[0];
      EXPECT_EQ(r.err, c.err) << c.args[0];
    }
  }
  // These are the companion files SQLite keeps next to a database in write-ahead mode; neither the
  // reads nor the refused write may leave one.
  for (const char* beside : {"registry.db-shm", "registry.db-wal"}) EXPECT_FALSE(fs::exists(root.path() / beside)) << beside;
  EXPECT_EQ(Tarnreg(root.path(), {"import", change.string()}).exitCode, 0);
  EXPECT_NE(Tarnreg(root.path(), {"export"}).out.find("[HKEY_LOCAL_MACHINE\\New]\n"), std::string::npos);
}

TEST(Tarnreg, AMissingRootOrAFolderToImportIsNamed) {
  testsupport::TempMachineRoot root;
  const fs::path typo = root.path() / "typo";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--root", typo.string(), "export"}, "tarnreg: machine root " + typo.string() + " does not exist\n"},
      {{"--root", typo.string(), "query", "HKLM"}, "tarnreg: machine root " + typo.string() + " does not exist\n"},
      {{"--root", root.path().string(), "import", root.path().string()},
       "tarnreg: " + root.path().string() + ": is a folder, not a REGEDIT4 file\n"},
  };
  // Calls the program directly, since the Tarnreg helper would put its own --root first and the
  // one in the row would then be taken for the command.
  for (const auto& c : cases) {
    const auto r = testsupport::RunProgram("tarnreg", c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.message);
  }
  EXPECT_FALSE(fs::exists(typo));
}

TEST(Tarnreg, BadArgumentsAndBadDatabases) {
  testsupport::TempMachineRoot root;
  // The root exists here, so the check of the root passes and the wrong command or argument count
  // alone leads to exit code 2.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"frobnicate"}, {"query"}, {"import"}, {"delete", "a", "b", "c"}}) {
    const auto r = Tarnreg(root.path(), args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: tarnreg"), std::string::npos);
  }
  // A page of the letter z has no valid database header, so the export has to fail with 1 and name
  // the file instead of treating it as an empty registry.
  std::ofstream(root.path() / "registry.db") << std::string(4096, 'z');
  const auto r = Tarnreg(root.path(), {"export"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("registry.db"), std::string::npos) << r.err;
}

}  // namespace
