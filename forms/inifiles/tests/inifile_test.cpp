/*
 * Checks TIniFile on files in a temporary Windows directory, and StrToIntDef by itself. A test
 * that uses files makes its TempMachineRoot first, because the directory of a bare file name
 * depends on it. Results are read back through the class and, where the exact text counts, from
 * the disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "forms/inifiles/IniFiles.h"
#include "platform/files/machine.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(IniFile, ReadsAndWritesTypedValuesInTheWindowsDirectory) {
  testsupport::TempMachineRoot root;
  // The unnamed stream closes at the end of the statement, so the text is on disk before the first
  // read.
  std::ofstream(machine::WindowsDir() / "Tarndrvmix.ini") << "[Mix]\nGain = 12\nName=\"A 1\"\nBad=x1\n";
  // The letter case differs from the file's name on purpose: the same file must be found.
  TIniFile ini("TARNDRVMIX.INI");
  EXPECT_EQ(ini.ReadInteger("mix", "gain", 0), 12);
  EXPECT_EQ(ini.ReadInteger("Mix", "Bad", -1), -1);
  EXPECT_EQ(ini.ReadString("Mix", "Name", ""), "A 1");
  EXPECT_TRUE(ini.ReadBool("Mix", "Missing", true));
  ini.WriteInteger("Mix", "Gain", -3);
  ini.WriteBool("Mix", "Mute", true);
  // Gain keeps its place but loses the blanks around the equals sign, untouched lines stay as they
  // were, and the new key goes last.
  EXPECT_EQ(Slurp(machine::WindowsDir() / "Tarndrvmix.ini"),
            "[Mix]\nGain=-3\nName=\"A 1\"\nBad=x1\nMute=1\n");
  EXPECT_TRUE(ini.SectionExists("MIX"));
  EXPECT_TRUE(ini.ValueExists("Mix", "mute"));
  // The quotes stay here, while ReadString takes them off.
  EXPECT_EQ(ini.ReadSectionValues("Mix"),
            (std::vector<std::string>{"Gain=-3", "Name=\"A 1\"", "Bad=x1", "Mute=1"}));
}

TEST(IniFile, AFailedWriteRaisesWithTheFileName) {
  testsupport::TempMachineRoot root;
  const fs::path file = machine::WindowsDir() / "system.ini";
  std::ofstream(file) << "[Tarndrv]\nx=1\n";
  fs::permissions(file, fs::perms::owner_read);
  TIniFile ini("system.ini");
  struct Case {
    const char* what;
    std::function<void()> write;
  } cases[] = {
      {"erase", [&] { ini.EraseSection("Tarndrv"); }},
      {"write", [&] { ini.WriteString("Tarndrv", "x", "2"); }},
      {"delete", [&] { ini.DeleteKey("Tarndrv", "x"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.write();
      // Reached only when the write returned without throwing.
      ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
      EXPECT_STREQ(e.what(), "nach system.ini kann nicht geschrieben werden");
    }
  }
  EXPECT_EQ(Slurp(file), "[Tarndrv]\nx=1\n");
}

TEST(IniFile, ListsSectionsAndKeysEvenWhenLong) {
  testsupport::TempMachineRoot root;
  TIniFile ini("big.ini");
  // The names with their closing zeros take 5590 bytes, more than the first 4096, so ReadList has
  // to grow its buffer.
  for (int i = 0; i < 300; ++i) ini.WriteString("Section number " + std::to_string(i), "k", "v");
  const auto sections = ini.ReadSections();
  ASSERT_EQ(sections.size(), 300u);
  EXPECT_EQ(sections.back(), "Section number 299");
  EXPECT_EQ(ini.ReadSection("Section number 7"), std::vector<std::string>{"k"});
}

TEST(IniFile, NumbersAreWholeDecimalNumbers) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"12", 12}, {" -7 ", -7}, {"+3", 3}, {"", 99}, {"abc", 99}, {"1x", 99},
               {"99999999999", 99}};
  // 99 is the default, so it marks each text that must be refused.
  for (const auto& c : cases) EXPECT_EQ(inifiles::StrToIntDef(c.text, 99), c.value) << c.text;
}

}  // namespace
