/*
 * Checks the configuration records as bytes and the requests that carry them to the driver. The
 * layout test needs no machine; the others run on a CardMachine, seed records through system.ini
 * and compare what comes back with what tarnctl shows as stored. One test leaves out Install to
 * see every request fail without touching the caller's data.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "manager/driverlink/DeviceMap.h"
#include "manager/settings/ConfigRecord.h"
#include "manager/tests/card_machine.h"
#include "platform/profile/profile.h"

namespace {

// A record whose every byte differs from the defaults: reserved bytes, SysDataMask bits without a
// control and all.
std::string SeedHex(int card) {
  std::string hex;
  char byte[3];
  for (int i = 0; i < 220; ++i) {
    // The card number shifts the whole pattern, so a record stored in the wrong slot shows. Byte 4
    // of card 1 is 4 * 13 + 29 + 1 = 82, written "52".
    std::snprintf(byte, sizeof byte, "%02X", (i * 13 + card * 29 + 1) & 0xFF);
    hex += byte;
  }
  hex.replace(0, 8, "00000000");  // QueryRemove off
  // Two digits stand for one byte. The port parts are 24 bytes each from byte 120, with the mask
  // at offset 22: port 0 has it at byte 142, digit 284. The low byte comes first, so "3091" reads
  // back as 0x9130.
  for (int port = 0; port < 4; ++port) hex.replace((120 + 24 * port + 22) * 2, 4, "3091");  // no controls
  return hex;
}

TEST(ConfigRecordLayout, TheOnTheFlyRecordIsZeroButItsTwoValues) {
  const OnTheFlyRecord record = MakeOnTheFlyRecord(3, 50);
  const auto* bytes = reinterpret_cast<const BYTE*>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i) {
    // Bytes 40 to 47 hold the two values, whose low bytes are checked after the loop.
    if (i >= 40 && i < 48) continue;
    EXPECT_EQ(bytes[i], 0) << i;
  }
  EXPECT_EQ(bytes[40], 3);
  EXPECT_EQ(bytes[44], 50);
}

using ConfigRecordOnTheCard = mgrtest::CardMachine;

TEST_F(ConfigRecordOnTheCard, ABlockReadAndWrittenBackLeavesEveryByteAsRead) {
  Install(4);  // tarnctl shows the records of cards that are there
  for (int card = 1; card <= 4; ++card) {
    ASSERT_TRUE(WritePrivateProfileStringA("Tarndrv", ("Card" + std::to_string(card)).c_str(),
                                           SeedHex(card).c_str(), "system.ini"));
  }
  ConfigBlock block;
  std::memset(&block, 0, sizeof block);
  ASSERT_TRUE(ReadConfigBlock(block));
  for (const auto& record : block.Records) {
    for (const auto& port : record.Midi) EXPECT_EQ(port.SysDataMask, 0x9130);
  }
  ASSERT_TRUE(WriteConfigBlock(block));
  // Compares the whole record as text, so bytes that no field of the program uses must survive the
  // round trip as well.
  for (int card = 1; card <= 4; ++card) EXPECT_EQ(StoredRecord(card), SeedHex(card)) << card;
}

TEST_F(ConfigRecordOnTheCard, ReconfigurableAnswersWhetherTheCardIsInUse) {
  Install(1);
  bool accepted = false;
  ASSERT_TRUE(QueryReconfigurable(accepted));
  EXPECT_TRUE(accepted);

  // An application playing on the card makes a new configuration wait.
  BuildDeviceMap();
  // 16-bit stereo: 4 bytes a frame, and 44100 * 4 = 176400 bytes a second.
  WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
  HWAVEOUT playing = 0;
  ASSERT_EQ(waveOutOpen(&playing, static_cast<UINT>(deviceMap.outDeviceIds[0]), &pcm, 0, 0, 0), MMSYSERR_NOERROR);
  ASSERT_TRUE(QueryReconfigurable(accepted));
  EXPECT_FALSE(accepted);
  ASSERT_EQ(waveOutClose(playing), MMSYSERR_NOERROR);
  ASSERT_TRUE(QueryReconfigurable(accepted));
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(SendOnTheFly(2, 20));
  EXPECT_NE(Tarnctl({"status"}).find("GigaSampler in effect: granularity 2, latency 20"), std::string::npos)
      << Tarnctl({"status"});
}

TEST_F(ConfigRecordOnTheCard, WithoutTheDriverEveryRequestFailsAndTheBlockStays) {
  ConfigBlock block;
  std::memset(&block, 0x5A, sizeof block);
  ConfigBlock sent = block;
  // Starts as true, so that a failing request that wrote false would be noticed at the end.
  bool accepted = true;
  EXPECT_FALSE(ReadConfigBlock(block));
  EXPECT_FALSE(WriteConfigBlock(block));
  EXPECT_FALSE(QueryReconfigurable(accepted));
  EXPECT_FALSE(SendOnTheFly(1, 10));
  EXPECT_EQ(std::memcmp(&block, &sent, sizeof block), 0);
  EXPECT_TRUE(accepted);
}

}  // namespace
