// What the card service takes from its files when it starts: hardware.ini, the mixer values in
// Tarndrvmix.ini and the configuration records in system.ini. Good values are taken; each bad one
// is named on the error stream and leaves its default.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/service/config_store.h"
#include "driver/service/hardware.h"
#include "driver/service/mixer_store.h"
#include "platform/files/machine.h"
#include "testsupport/temp_root.h"

namespace tarn::test {
namespace {

using namespace tarn::service;

// Gives each test an empty machine root with its Windows folder, and a stream that collects what
// the loaders complain about. Members are built before the constructor's body runs, so root_ is in
// place when the folder is made.
class StoredFilesTest : public ::testing::Test {
 protected:
  StoredFilesTest() { std::filesystem::create_directories(machine::WindowsDir()); }

  static void Write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

  testsupport::TempMachineRoot root_;
  std::ostringstream errors_;
};

TEST_F(StoredFilesTest, HardwareIniGivesItsGoodValuesAndNamesEachBadOne) {
  // Good and bad lines are mixed on purpose, so that one bad line is seen not to cost its
  // neighbours their values. Names count from 1 and the arrays from 0: Card2State lands in
  // cardStates[1], and Card1In3-4 in inSources[0][1].
  Write(machine::Root() / kHardwareFile,
        "[Hardware]\nCards=7\nCard2State=-30\nCard1Devnode=xyz\nIdleSeconds=5\n"
        "[Sources]\nCard1In3-4=tone 1000 -6\nCard1Out1-2=buzz\n"
        "[Audio]\nServer=pulse\n");
  const HardwareConfig hw = LoadHardware(errors_);
  EXPECT_EQ(hw.cards, 2);
  EXPECT_EQ(hw.cardStates[1], -30);
  // The message prints this default in decimal: 0x5A01 is 23041.
  EXPECT_EQ(hw.devnodes[0], 0x00005A01u);
  EXPECT_EQ(hw.idleMs, 5000);
  EXPECT_EQ(hw.inSources[0][1].kind, proto::kTone);
  EXPECT_EQ(hw.outSources[0][0].kind, proto::kProgram);
  EXPECT_EQ(hw.audioServer, AudioServerUse::Auto);
  for (const char* named : {"hardware.ini: [Hardware] Cards=7 is not a number from 1 to 4; using 2\n",
                            "hardware.ini: [Hardware] Card1Devnode=xyz is not a number from 0 to 4294967295; using "
                            "23041\n",
                            "hardware.ini: [Sources] Card1Out1-2=buzz: ",
                            "hardware.ini: [Audio] Server=pulse is not auto, jack or none; using auto\n"}) {
    EXPECT_NE(errors_.str().find(named), std::string::npos) << named << "in:\n" << errors_.str();
  }
}

TEST_F(StoredFilesTest, MixerValuesAreTakenAndABadOneKeepsWhatTheTableHeld) {
  // 0x1FFFFFFFF needs 33 bits, one more than a mixer value has, so it must be refused rather than
  // cut to 0xFFFFFFFF.
  Write(machine::WindowsDir() / kMixerIni, "[Card2]\nInGain1-2=0x12345678\nOutMute3-4=0x1FFFFFFFF\n");
  MixerTable table;
  LoadMixer(table, errors_);
  EXPECT_EQ(table[1][0].values[proto::kInGain], 0x12345678u);
  EXPECT_EQ(table[1][1].values[proto::kOutMute], MixerValues{}.values[proto::kOutMute]);
  EXPECT_EQ(table[0][0].values[proto::kInGain], MixerValues{}.values[proto::kInGain]);
  // The whole text is compared, so the good InGain line must not cause a message.
  EXPECT_EQ(errors_.str(), "Tarndrvmix.ini: [Card2] OutMute3-4=0x1FFFFFFFF is not a 32-bit value; ignored\n");
}

TEST_F(StoredFilesTest, ConfigRecordsComeFromTheDriversSectionsAndABadOneKeepsItsDefault) {
  // A record is written as two hex digits for each byte, so a run of the letter A reads back as
  // bytes of 0xAA.
  const std::string record(proto::kConfigRecordSize * 2, 'A');
  Write(machine::WindowsDir() / kSystemIni,
        "[boot]\nCard2=" + record + "\n[Tarndrv]\nCard1=zz\n[Tarndrv extra]\nCard2=" + record + "\n");
  const ConfigBytes block = LoadConfigBlock(errors_);
  const ConfigBytes defaults = DefaultConfigBlock();
  // The block holds the records one after another in card order. Card1 keeps the default bytes,
  // and the first and last bytes of Card2's record show that it fills its own place.
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + proto::kConfigRecordSize, defaults.begin()));
  EXPECT_EQ(block[proto::kConfigRecordSize], 0xAA);
  EXPECT_EQ(block[2 * proto::kConfigRecordSize - 1], 0xAA);
  EXPECT_EQ(errors_.str(), "system.ini: [Tarndrv] Card1 is not a configuration record; using the default\n");
}

}  // namespace
}  // namespace tarn::test
