/*
 * Exercises TRegIniFile on a registry in a temporary root and compares what it reads with what is
 * stored. The root is declared before the ini object in each test, so it is there when the key is
 * opened and goes only after the key is closed. RawType asks the registry functions directly, so a
 * mistake in the class's own type handling cannot hide itself.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "forms/inifiles/Registry.h"
#include "platform/files/machine.h"
#include "testsupport/temp_root.h"

namespace {

const char* const kKey = "software\\Veltra\\Tarn 8 Midi";

// Gives 0 when the section is missing and also when the value is, as type starts at 0; neither
// REG_SZ nor REG_DWORD has that number.
DWORD RawType(const std::string& section, const std::string& ident) {
  HKEY key = 0;
  const std::string path = std::string(kKey) + "\\" + section;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD type = 0;
  RegQueryValueExA(key, ident.c_str(), nullptr, &type, nullptr, nullptr);
  RegCloseKey(key);
  return type;
}

TEST(RegIniFile, OpeningMakesTheKey) {
  testsupport::TempMachineRoot root;
  TRegIniFile ini(kKey);
  HKEY key = 0;
  // Other letter case than kKey: the registry must find the key all the same.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\veltra\\TARN 8 MIDI", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(ini.ReadSections().empty());
}

TEST(RegIniFile, TypedValuesFollowTheStoredType) {
  testsupport::TempMachineRoot root;
  TRegIniFile ini(kKey);
  ini.WriteInteger("Win", "Top", 120);
  ini.WriteBool("Win", "chkPeak", true);
  ini.WriteString("Win", "Edit", "hello");
  // Must come before the integer write, which keeps text only where it finds text.
  ini.WriteString("Win", "AsText", "7");
  ini.WriteInteger("Win", "AsText", 42);  // an existing string stays a string
  ini.WriteString("Win", "Junk", "abc");
  EXPECT_EQ(RawType("Win", "Top"), REG_DWORD);
  EXPECT_EQ(RawType("Win", "chkPeak"), REG_SZ);
  EXPECT_EQ(RawType("Win", "AsText"), REG_SZ);
  EXPECT_EQ(ini.GetDataType("Win", "Top"), rdInteger);
  EXPECT_EQ(ini.GetDataType("Win", "Edit"), rdString);
  EXPECT_EQ(ini.GetDataType("Win", "Missing"), rdUnknown);

  // The expected -5, false and "dflt" are the defaults passed below. Junk falls back to them as a
  // number and a boolean but still reads as its own text; Missing falls back in all three.
  struct Case {
    const char* ident;
    int asInteger;
    bool asBool;
    std::string asString;
  } cases[] = {
      {"Top", 120, true, "120"},    {"chkPeak", 1, true, "1"}, {"AsText", 42, true, "42"},
      {"Junk", -5, false, "abc"},   {"Missing", -5, false, "dflt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ident);
    EXPECT_EQ(ini.ReadInteger("Win", c.ident, -5), c.asInteger);
    EXPECT_EQ(ini.ReadBool("Win", c.ident, false), c.asBool);
    EXPECT_EQ(ini.ReadString("Win", c.ident, "dflt"), c.asString);
  }
  // Here the whole section is missing, not just the value.
  EXPECT_EQ(ini.ReadInteger("Nowhere", "Top", 9), 9);
}

TEST(RegIniFile, DwordOneReadsAsCheckedAndZeroAsUnchecked) {
  testsupport::TempMachineRoot root;
  TRegIniFile ini(kKey);
  // 5 rather than 1, to show that any number but 0 counts as true.
  ini.WriteInteger("Win", "On", 5);
  ini.WriteInteger("Win", "Off", 0);
  // Each default is the opposite of the expected result, so a read that fell back to it would fail
  // the test.
  EXPECT_TRUE(ini.ReadBool("Win", "On", false));
  EXPECT_FALSE(ini.ReadBool("Win", "Off", true));
}

TEST(RegIniFile, SectionsAndValuesExistAndErase) {
  testsupport::TempMachineRoot root;
  TRegIniFile ini(kKey);
  ini.WriteString("Analog Inputs", "A", "1");
  ini.WriteString("Analog Inputs", "B", "2");
  ini.WriteString("Other", "C", "3");
  EXPECT_TRUE(ini.SectionExists("analog inputs"));
  EXPECT_TRUE(ini.ValueExists("ANALOG INPUTS", "b"));
  EXPECT_FALSE(ini.ValueExists("Analog Inputs", "Z"));
  EXPECT_EQ(ini.ReadSection("Analog Inputs"), (std::vector<std::string>{"A", "B"}));
  ini.EraseSection("Analog Inputs");
  // Passes by not throwing: the section was never written.
  ini.EraseSection("Never There");
  EXPECT_FALSE(ini.SectionExists("Analog Inputs"));
  // Erasing one section must leave its neighbour alone.
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Other"});
  ini.DeleteKey("Other", "C");
  EXPECT_FALSE(ini.ValueExists("Other", "C"));
}

TEST(RegIniFile, WriteToADamagedRegistryRaisesAndReadsGiveDefaults) {
  testsupport::TempMachineRoot root;
  // Written before the ini object exists, so that its constructor already meets the damaged file.
  std::ofstream(machine::Root() / "registry.db") << "this is not a database at all, not at all...";
  TRegIniFile ini(kKey);
  EXPECT_EQ(ini.ReadInteger("Win", "Top", 33), 33);
  // WriteInteger first asks for the stored type, gets rdUnknown and goes on to Write, which
  // raises.
  EXPECT_THROW(ini.WriteInteger("Win", "Top", 1), ERegistryException);
  EXPECT_THROW(ini.WriteString("Win", "X", "y"), ERegistryException);
}

}  // namespace
