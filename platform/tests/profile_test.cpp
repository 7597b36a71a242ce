/*
 * Checks the INI functions against real files below a temporary machine root: values and lists
 * read back, exact bytes after each write, refused writes, symbolic links, and how a file name
 * becomes a path. Reading tests share the sample text kSystemIni, which WriteSystemIni stores,
 * while writing tests compare the whole file through Slurp so that a change to unrelated lines is
 * noticed. As in the other tests of this kind, TempMachineRoot has to exist before
 * machine::WindowsDir() is used.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/files/machine.h"
#include "platform/profile/profile.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

// Holds the awkward cases in one file: blanks around a key and value, quotes with and without a
// partner, a line without equals, a comment within a section, two section names with the same
// beginning, and a last line without a line ending.
const char* const kSystemIni =
    "; machine settings\r\n"
    "[boot]\r\n"
    "shell=Explorer.exe\r\n"
    "\r\n"
    "[Tarndrv]\r\n"
    "  Cards = 2  \r\n"
    "Name=\"  quoted  \"\r\n"
    "Half=\"open\r\n"
    "a line without equals\r\n"
    "; about sync\r\n"
    "Sync=1\r\n"
    "\r\n"
    "[Tarndrv Extra]\r\n"
    "x=1\r\n"
    "[MMCPL]\r\n"
    "TarndrvApplet=tarn.cpl\r\n"
    "Other=o.cpl";

fs::path WriteSystemIni(const std::string& text = kSystemIni) {
  // Stored in capitals while the tests ask for "system.ini", so every read also depends on the
  // name being matched without regard to case.
  const fs::path p = machine::WindowsDir() / "SYSTEM.INI";
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The default is a text that no sample value has, so a missing key cannot be confused with an
// empty value.
std::string Get(const char* section, const char* key, const char* file = "system.ini") {
  char buf[128];
  GetPrivateProfileStringA(section, key, "<default>", buf, sizeof buf, file);
  return buf;
}

// Takes the length explicitly, because the lists contain nulls and a plain C string would end at
// the first.
std::string List(const char* buf, DWORD n) { return std::string(buf, n); }

TEST(Profile, ReadsValuesAsWin32Does) {
  testsupport::TempMachineRoot root;
  WriteSystemIni();
  struct Case {
    const char* section;
    const char* key;
    std::string value;
  } cases[] = {
      {"boot", "shell", "Explorer.exe"},   {"BOOT", "SHELL", "Explorer.exe"},
      {"tarndrv", "cards", "2"},           {"Tarndrv", "Name", "  quoted  "},
      {"Tarndrv", "Half", "\"open"},       {"Tarndrv", "a line without equals", "<default>"},
      {"Tarndrv", "; about sync", "<default>"}, {"Tarndrv", "Sync", "1"},
      {"Tarndrv", "x", "<default>"},       {"MMCPL", "Other", "o.cpl"},
      {"Missing", "shell", "<default>"},
  };
  // Blanks outside quotes are dropped and those inside are kept. A lone opening quote stays part
  // of the value, and neither a comment nor a line without equals counts as a key.
  for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key), c.value) << c.section << "/" << c.key;
  EXPECT_EQ(GetPrivateProfileIntA("Tarndrv", "Cards", 7, "system.ini"), 2u);
  // The key exists but its text has no leading digits, so the result is 0; the default of 7 is for
  // a missing key only.
  EXPECT_EQ(GetPrivateProfileIntA("Tarndrv", "Name", 7, "system.ini"), 0u);
  EXPECT_EQ(GetPrivateProfileIntA("Tarndrv", "Nope", 7, "system.ini"), 7u);
  EXPECT_EQ(Get("boot", "shell", "missing.ini"), "<default>");
}

TEST(Profile, ListsFollowTheSizingRules) {
  testsupport::TempMachineRoot root;
  WriteSystemIni();
  char buf[256];
  DWORD n = GetPrivateProfileSectionNamesA(buf, sizeof buf, "system.ini");
  // The names with their nulls take 5 + 8 + 14 + 6 = 33 bytes, which is the result. The list's
  // closing null is not counted, hence n + 1 to compare all 34.
  EXPECT_EQ(List(buf, n + 1), std::string("boot\0Tarndrv\0Tarndrv Extra\0MMCPL\0\0", 34));
  n = GetPrivateProfileStringA("Tarndrv", nullptr, "", buf, sizeof buf, "system.ini");
  // A null key lists the section's keys: 6 + 5 + 5 + 5 = 21 bytes, without the comment and the
  // line that has no equals.
  EXPECT_EQ(List(buf, n), std::string("Cards\0Name\0Half\0Sync\0", 21));
  n = GetPrivateProfileSectionA("tarndrv", buf, sizeof buf, "system.ini");
  // The whole section is given as lines: blanks around the equals are gone, quotes stay, the line
  // without equals is included and comments are left out.
  EXPECT_EQ(List(buf, n),
            std::string("Cards=2\0Name=\"  quoted  \"\0Half=\"open\0a line without equals\0Sync=1\0", 66));

  struct Case {
    DWORD size;
    DWORD result;
    std::string text;
  } cases[] = {{8, 6, std::string("boot\0T\0\0", 8)}, {2, 0, std::string("\0\0", 2)}};
  // A list cut short ends in two nulls and reports size - 2: with 8 bytes, "boot", a null and "T"
  // make 6. With 2 bytes only the nulls fit and the result is 0.
  for (const auto& c : cases) {
    char small[16];
    EXPECT_EQ(GetPrivateProfileSectionNamesA(small, c.size, "system.ini"), c.result);
    EXPECT_EQ(std::string(small, c.size), c.text);
  }
  char four[4];
  // A single value cut short needs just one null, so 4 bytes hold "Exp" and the result is 3.
  EXPECT_EQ(GetPrivateProfileStringA("boot", "shell", "", four, sizeof four, "system.ini"), 3u);
  EXPECT_STREQ(four, "Exp");
  EXPECT_EQ(GetPrivateProfileSectionNamesA(buf, sizeof buf, "missing.ini"), 0u);
  EXPECT_EQ(List(buf, 2), std::string("\0\0", 2));
}

TEST(Profile, WritesTouchOnlyWhatTheyChange) {
  // Expected text depends on the rule at work. Erasing removes every section of that name; a
  // replaced value loses the blanks around its key but keeps the key's spelling; a new key goes
  // before trailing comments; a new section gets a blank line before it; replacing a section drops
  // its comments. New lines follow the file's own layout, and erasing what is not there succeeds.
  struct Case {
    const char* what;
    std::function<BOOL()> write;
    std::string before;
    std::string after;
  } cases[] = {
      {"erase section", [] { return WritePrivateProfileStringA("TARNDRV", nullptr, nullptr, "system.ini"); },
       "[boot]\nx=1\n\n[Tarndrv]\n; c\nk=v\n\n[Tarndrv]\nk=2\n[MMCPL]\na=1\n",
       "[boot]\nx=1\n\n[MMCPL]\na=1\n"},
      {"delete key", [] { return WritePrivateProfileStringA("mmcpl", "tarndrvapplet", nullptr, "system.ini"); },
       "[MMCPL]\r\n; keep\r\nTarndrvApplet=t.cpl\r\nOther=o\r\n", "[MMCPL]\r\n; keep\r\nOther=o\r\n"},
      {"replace value keeps key spelling", [] { return WritePrivateProfileStringA("a", "KEY", "new", "system.ini"); },
       "[A]\n  Key = old\nbare line\n", "[A]\nKey=new\nbare line\n"},
      {"new key after the last entry", [] { return WritePrivateProfileStringA("A", "n", "1", "system.ini"); },
       "[A]\nk=v\n; trailing comment\n\n[B]\n", "[A]\nk=v\nn=1\n; trailing comment\n\n[B]\n"},
      {"new section at the end", [] { return WritePrivateProfileStringA("New", "k", "v", "system.ini"); },
       "[A]\nk=v", "[A]\nk=v\n\n[New]\nk=v\n"},
      {"new file", [] { return WritePrivateProfileStringA("New", "k", "v", "system.ini"); }, "", "[New]\nk=v\n"},
      {"replace section", [] { return WritePrivateProfileSectionA("a", "x=1\0bare\0", "system.ini"); },
       "[A]\nk=v\n; c\n\n[B]\ny=2\n", "[A]\nx=1\nbare\n\n[B]\ny=2\n"},
      {"erase missing section", [] { return WritePrivateProfileStringA("Nope", nullptr, nullptr, "system.ini"); },
       "[A]\nk=v\n", "[A]\nk=v\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempMachineRoot root;
    const fs::path p = machine::WindowsDir() / "system.ini";
    // An empty text means that no file is made, so the write has to create it.
    if (!c.before.empty()) std::ofstream(p, std::ios::binary) << c.before;
    EXPECT_TRUE(c.write());
    EXPECT_EQ(Slurp(p), c.after);
  }
}

TEST(Profile, AWriteThatCannotBeDoneFailsAndLeavesTheFile) {
  struct Case {
    const char* what;
    bool readOnlyFolder;
  } cases[] = {{"read-only file", false}, {"read-only folder", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempMachineRoot root;
    const fs::path p = WriteSystemIni();
    const fs::path dir = machine::WindowsDir();
    // Read and execute without write: the folder can still be entered and listed, but nothing can
    // be made, renamed or removed in it. Root ignores these bits, so the test needs an ordinary
    // user.
    fs::permissions(c.readOnlyFolder ? dir : p, fs::perms::owner_read | fs::perms::owner_exec);
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("boot", "shell", "other", "system.ini"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(WritePrivateProfileStringA("Tarndrv", nullptr, nullptr, "system.ini"));
    // The literal's own final null follows the written one, which gives the double null that ends
    // a section list.
    EXPECT_FALSE(WritePrivateProfileSectionA("New", "a=1\0", "system.ini"));
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(Slurp(p), kSystemIni);
    EXPECT_EQ(fs::directory_iterator(dir)->path().filename(), "SYSTEM.INI");  // no temporary left
  }
}

// A profile file kept elsewhere behind a symbolic link: writes reach that file, the link stays.
TEST(Profile, WritesGoThroughSymbolicLinksToTheirFile) {
  testsupport::TempMachineRoot root;
  const fs::path kept = root.path() / "kept";
  fs::create_directories(kept);
  const fs::path windows = machine::WindowsDir();
  struct Case {
    const char* what;
    const char* name;                                    // of the link in the Windows directory
    fs::path target;                                     // the file it leads to
    // A relative link counts from the folder that holds it. In the chain, windows/chain.ini leads
    // to kept/middle.ini, and "chained.ini" there means kept/chained.ini; taken from the Windows
    // directory it would name the wrong file.
    std::vector<std::pair<fs::path, fs::path>> links;    // each link made and what it says
  } cases[] = {
      {"relative link", "relative.ini", kept / "relative.ini", {{windows / "relative.ini", "../kept/relative.ini"}}},
      {"absolute link", "absolute.ini", kept / "absolute.ini", {{windows / "absolute.ini", kept / "absolute.ini"}}},
      {"link to a link", "chain.ini", kept / "chained.ini",
       {{kept / "middle.ini", "chained.ini"}, {windows / "chain.ini", "../kept/middle.ini"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(c.target) << "[boot]\nshell=old\n";
    for (const auto& [link, value] : c.links) fs::create_symlink(value, link);
    const fs::path link = windows / c.name;
    ASSERT_TRUE(WritePrivateProfileStringA("boot", "shell", "new", c.name));
    // Renaming a finished temporary file onto the link's own path would replace the link, so the
    // write must find the final target first.
    EXPECT_TRUE(fs::is_symlink(link));
    // Reads the target directly, so that the new text is known to be in the kept file and not in a
    // copy beside the link.
    std::ifstream in(c.target);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[boot]\nshell=new\n");
    char buf[16];
    GetPrivateProfileStringA("boot", "shell", "", buf, sizeof buf, c.name);
    EXPECT_STREQ(buf, "new");
  }
  // A link that leads round in a circle is no file to write, and stays as it is.
  fs::create_symlink("loop.ini", windows / "loop.ini");
  EXPECT_FALSE(WritePrivateProfileStringA("boot", "shell", "new", "loop.ini"));
  EXPECT_TRUE(fs::is_symlink(windows / "loop.ini"));
  // Nothing half written is left beside the links or the files.
  for (const auto& dir : {kept, windows}) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
  }
}

TEST(Profile, BareNamesAreInTheWindowsDirectoryAndPathsFromTheRoot) {
  testsupport::TempMachineRoot root;
  // No such file exists yet, so the spelling given is kept; once SYSTEM.INI exists, the spelling
  // on disk is used.
  EXPECT_EQ(profile::ResolveProfilePath("Control.ini"), machine::WindowsDir() / "Control.ini");
  WriteSystemIni();
  EXPECT_EQ(profile::ResolveProfilePath("system.ini"), machine::WindowsDir() / "SYSTEM.INI");
  // A full path that already starts with the root is used as it is and does not get the root put
  // before it again.
  ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "v", (root.path() / "hardware.ini").c_str()));
  EXPECT_EQ(Slurp(root.path() / "hardware.ini"), "[s]\nk=v\n");
  EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(Profile, PathsNeverLeadOutOfTheMachineRoot) {
  testsupport::TempMachineRoot root;
  const fs::path r = machine::Root();
  struct Case {
    std::string file;
    fs::path expected;
  } cases[] = {{"\\hardware.ini", r / "hardware.ini"},
               {"/hardware.ini", r / "hardware.ini"},
               {"windows\\system.ini", r / "windows" / "system.ini"},
               {"..\\..\\etc\\passwd", r / "passwd"},
               {"/etc/passwd", r / "etc" / "passwd"},
               {(r / "windows" / "x.ini").string(), r / "windows" / "x.ini"}};
  // Both kinds of slash start at the root, and a relative path with folders does too, not in the
  // Windows directory. The name that climbs out with ".." keeps only its last part and gives
  // passwd directly below the root, while "/etc/passwd" keeps its etc folder.
  for (const auto& c : cases) EXPECT_EQ(profile::ResolveProfilePath(c.file.c_str()), c.expected) << c.file;
}

}  // namespace
