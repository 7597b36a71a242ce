/*
 * Checks how wave devices are sorted into a table of channel pairs by the numbers at the end of
 * their names, and how control handles are opened through that table. BuildDeviceMap fills the
 * global deviceMap, counts a card for every eight devices entered and reads a devnode per card
 * through a handle it closes again. The open functions then look devices up in the map, so it has
 * to be built first. One group of tests runs on a fake driver with made-up device lists, the other
 * on the simulated card.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manager/driverlink/DeviceMap.h"
#include "manager/driverlink/DriverMessages.h"
#include "manager/mixer/MixerRequests.h"
#include "manager/mixer/MixerValues.h"
#include "manager/tests/card_machine.h"
#include "manager/tests/fake_wave_driver.h"
#include "testsupport/temp_root.h"

namespace {

using mgrtest::FakeDevice;
using mgrtest::FakeWaveDriver;

constexpr WORD kMaker = kCardManufacturer;

// These two carry the maker and product numbers that the map accepts, so a test varies only the
// name.
FakeDevice In(const std::string& name) { return {kMaker, kInputPairProduct, name}; }
FakeDevice Out(const std::string& name) { return {kMaker, kOutputPairProduct, name}; }

// One card's eight pair devices, named as the card names them.
void AddCard(FakeWaveDriver& driver, int card) {
  for (int pair = 0; pair < 4; ++pair) {
    // Channel numbers in names start at 1 and run on across cards: card 1, pair 0 becomes "9-10".
    const int first = card * 8 + pair * 2 + 1;
    const std::string channels = std::to_string(first) + "-" + std::to_string(first + 1);
    driver.inputs.push_back(In("Tarn8-M Record " + channels));
    driver.outputs.push_back(Out("Tarn8-M Playback " + channels));
  }
}

// The state after Clear() and after a failed build: -1 marks a slot without a device or devnode,
// since 0 is a valid device id.
void ExpectEmpty() {
  for (int i = 0; i < kMaxPairs; ++i) {
    EXPECT_EQ(deviceMap.inDeviceIds[i], -1) << i;
    EXPECT_EQ(deviceMap.outDeviceIds[i], -1) << i;
  }
  for (int c = 0; c < kMaxCards; ++c) EXPECT_EQ(deviceMap.cardDevnodes[c], -1) << c;
  EXPECT_EQ(deviceMap.inFound + deviceMap.outFound, 0);
  EXPECT_EQ(deviceMap.numCards, 0);
  EXPECT_FALSE(deviceMap.cardsFound);
}

// The map is global, so it is cleared before and after each test. The destructor resets the
// drivers while driver_ still exists, because members are destroyed only after its body has run.
class FakeDeviceList : public ::testing::Test {
 protected:
  FakeDeviceList() { deviceMap.Clear(); }
  ~FakeDeviceList() override {
    winmm::ResetDrivers();
    deviceMap.Clear();
  }
  testsupport::TempMachineRoot root_;
  FakeWaveDriver driver_;
};

// Only the number after the last dash counts. Less one, it is divided by 8 for the card, and half
// the remainder is the pair: 16 gives 15, so card 1 and 7 / 2 = 3. White space around the number
// is ignored.
TEST(DevNameChannelPairToCardId, NameEndingsGiveCardAndPair) {
  struct Case {
    const char* name;
    int card, pair;
  } cases[] = {
      {"Tarn8-M Playback 1-2", 0, 0}, {"x 3-4", 0, 1},  {"x 5-6", 0, 2},   {"x 7-8", 0, 3},
      {"x 9-10", 1, 0},              {"x 7-8 ", 0, 3}, {"x 1-\t8\r\n", 0, 3}, {"x 1-1", 0, 0},
      {"x 31-32", 3, 3},             {"x 33-34", 4, 0}, {"a-b-16", 1, 3},
  };
  for (const auto& c : cases) {
    // A value the function cannot return, so a pair that was not written shows up.
    int pair = -7;
    EXPECT_EQ(DevNameChannelPairToCardId(c.name, 8, pair), c.card) << c.name;
    EXPECT_EQ(pair, c.pair) << c.name;
  }
}

TEST(DevNameChannelPairToCardId, NamesBreakingTheRuleRaiseTheirConversionError) {
  // The message quotes the text behind the dash, or names the missing separator if there is none.
  // A number too large for an integer counts as invalid too.
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"Tarn8 Playback", "DevNameChannelPairToCardId: Separator not found."},
      {"", "DevNameChannelPairToCardId: Separator not found."},
      {"Playback 1-x", "'x' is not a valid integer value"},
      {"Playback 1-", "'' is not a valid integer value"},
      {"Playback 1-2 a", "'2 a' is not a valid integer value"},
      {"Playback 1-99999999999", "'99999999999' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    int pair = 0;
    try {
      DevNameChannelPairToCardId(c.name, 8, pair);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const EDeviceNameError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

TEST_F(FakeDeviceList, EachDeviceLandsAtItsIndexAndOnlyEightMakeACard) {
  // The index is card * 4 + pair, so "31-32" lands at 15, the last slot, while "33-34" would need
  // 16 and is kept out, as is channel 0. Seven devices leave the card count at zero; the eighth
  // completes a card.
  struct Case {
    const char* what;
    std::vector<FakeDevice> inputs, outputs;
    std::vector<int> inIndices;  // index of each input device id, -1 = kept out
    int numCards;
  } cases[] = {
      {"trailing blank", {In("A 7-8 ")}, {}, {3}, 0},
      {"1-1", {In("A 1-1")}, {}, {0}, 0},
      {"product 21 and another maker", {{kMaker, 21, "Digital 1-2"}, {1, 19, "Line 1-2"}, In("A 3-4")}, {}, {-1, -1, 1}, 0},
      {"beyond the tables", {In("A 33-34"), In("A 0-0"), In("A 31-32")}, {}, {-1, -1, 15}, 0},
      {"seven devices",
       {In("1-2"), In("3-4"), In("5-6"), In("7-8")},
       {Out("1-2"), Out("3-4"), Out("5-6")},
       {0, 1, 2, 3},
       0},
      {"eight devices",
       {In("1-2"), In("3-4"), In("5-6"), In("7-8")},
       {Out("1-2"), Out("3-4"), Out("5-6"), Out("7-8")},
       {0, 1, 2, 3},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver_.inputs = c.inputs;
    driver_.outputs = c.outputs;
    driver_.Install();
    BuildDeviceMap();
    int entered = 0;
    for (std::size_t id = 0; id < c.inIndices.size(); ++id) {
      if (c.inIndices[id] < 0) continue;
      EXPECT_EQ(deviceMap.inDeviceIds[c.inIndices[id]], static_cast<int>(id));
      ++entered;
    }
    // Devices that were kept out do not count as found and so cannot help to complete a card.
    EXPECT_EQ(deviceMap.inFound, entered);
    EXPECT_EQ(deviceMap.numCards, c.numCards);
    EXPECT_EQ(deviceMap.cardsFound, c.numCards > 0);
    EXPECT_EQ(driver_.openHandles, 0);
  }
}

// The cards are listed in reverse so that device ids and table indices differ. Card 0 is looked up
// at output index 0, which holds id 4, and card 1 at index 4, which holds id 0.
TEST_F(FakeDeviceList, DevnodesAreReadOncePerCardOnItsFirstOutputPair) {
  AddCard(driver_, 1);  // ids 0..3: card 1
  AddCard(driver_, 0);  // ids 4..7: card 0
  driver_.Install();
  BuildDeviceMap();
  EXPECT_EQ(deviceMap.numCards, 2);
  EXPECT_EQ(deviceMap.outDeviceIds[0], 4);
  EXPECT_EQ(deviceMap.outDeviceIds[4], 0);
  EXPECT_EQ(deviceMap.cardDevnodes[0], static_cast<int>(FakeWaveDriver::DevnodeOf(4)));
  EXPECT_EQ(deviceMap.cardDevnodes[1], static_cast<int>(FakeWaveDriver::DevnodeOf(0)));
  EXPECT_EQ(deviceMap.cardDevnodes[2], -1);
  EXPECT_EQ(driver_.devnodeQueries, 2);
  EXPECT_EQ(driver_.openHandles, 0);
}

TEST_F(FakeDeviceList, AFifthCardIsNeverCounted) {
  for (int card = 0; card < 4; ++card) AddCard(driver_, card);
  // Inputs are entered before outputs: 24 inputs and 15 outputs make 39, and one more would make
  // 40 / 8 = 5 cards. The repeated name maps to index 0 each time, so the last of them, id 23,
  // stays there.
  for (int i = 0; i < 8; ++i) driver_.inputs.push_back(In("again 1-2"));  // counted again, up to 39
  driver_.Install();
  BuildDeviceMap();
  EXPECT_EQ(deviceMap.inFound + deviceMap.outFound, 39);
  EXPECT_EQ(deviceMap.numCards, 4);
  EXPECT_EQ(deviceMap.inDeviceIds[0], 23);   // the last one entered overwrote the card's own
  EXPECT_EQ(deviceMap.outDeviceIds[15], -1);  // the fortieth device would have made a fifth card
  EXPECT_EQ(driver_.devnodeQueries, 4);
}

// A naming error reaches the caller; a card whose devnode handle cannot be opened (refused, or
// the card before it missing) only leaves the map without cards, so that the caller goes on.
TEST_F(FakeDeviceList, AFailedBuildLeavesNoCardsAndNoHandleAndOnlyANamingErrorReachesTheCaller) {
  // The faulty device comes after complete cards, so the build fails with entries already in the
  // map, and those must be gone afterwards. In the last row eight devices count as one card, but
  // the lookup starts at card 0, whose first output slot is empty.
  struct Case {
    const char* what;
    std::vector<int> cards;
    std::vector<FakeDevice> extra;
    bool failOpen;
    bool namingError;
  } cases[] = {
      {"name without separator", {0, 1}, {Out("Tarn8 Playback")}, false, true},
      {"tail not a number", {0, 1}, {Out("Tarn8 Playback 1-two")}, false, true},
      {"devnode handle refused", {0, 1}, {{1, 1, "other"}}, true, false},
      {"first card missing in front of the second", {1}, {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each row with empty lists and zeroed counters; Install() then registers the driver
    // again.
    driver_ = FakeWaveDriver{};
    for (int card : c.cards) AddCard(driver_, card);
    driver_.outputs.insert(driver_.outputs.end(), c.extra.begin(), c.extra.end());
    driver_.failOpen = c.failOpen;
    driver_.Install();
    if (c.namingError) {
      EXPECT_THROW(BuildDeviceMap(), EDeviceNameError);
    } else {
      EXPECT_NO_THROW(BuildDeviceMap());
    }
    ExpectEmpty();
    EXPECT_EQ(driver_.openHandles, 0);
  }
}

// Input index 0 and output index 1 are the only filled slots. The rows ask for an empty slot in
// each direction and for indices just outside the table, and the handle must stay 0.
TEST_F(FakeDeviceList, OpeningAnIndexWithoutDeviceAbortsWithoutAskingTheDriver) {
  driver_.inputs = {In("A 1-2")};
  driver_.outputs = {Out("A 3-4")};
  driver_.Install();
  BuildDeviceMap();
  struct Case {
    ControlDirection direction;
    int index;
  } cases[] = {{ControlDirection::In, 1}, {ControlDirection::Out, 0}, {ControlDirection::In, 16},
               {ControlDirection::Out, -1}};
  for (const auto& c : cases) {
    ControlHandle handle = 0;
    if (c.direction == ControlDirection::In) {
      EXPECT_THROW(OpenInControl(0, c.index, handle), EAbort) << c.index;
    } else {
      EXPECT_THROW(OpenOutControl(0, c.index, handle), EAbort) << c.index;
    }
    EXPECT_EQ(handle, 0u);
  }
  EXPECT_EQ(driver_.opens, 0);
}

// Two channels share a pair device, so channels 0 to 3 open before channel 4 asks for the missing
// pair 2. The handles already opened stay in the table and belong to the caller, who closes them;
// the zero entries behind them do no harm.
TEST_F(FakeDeviceList, AFailedOpenInARangeKeepsTheHandlesBeforeIt) {
  driver_.inputs = {In("A 1-2"), In("A 3-4")};  // pair 2 of card 0 is missing
  driver_.Install();
  BuildDeviceMap();
  ControlHandle table[8] = {};
  EXPECT_THROW(OpenControlRange(0, ControlDirection::In, 0, 7, 0, 0, table), EAbort);
  for (int i = 0; i < 4; ++i) EXPECT_NE(table[i], 0u) << i;
  for (int i = 4; i < 8; ++i) EXPECT_EQ(table[i], 0u) << i;
  EXPECT_EQ(driver_.openHandles, 4);
  CloseControls(ControlDirection::In, 8, table);
  EXPECT_EQ(driver_.openHandles, 0);
}

// Compares raw bytes and not members, so padding or a changed member order would show. The size is
// 18 bytes of format, 4 letters and the terminator, 23 in all.
TEST(ControlOpenFormat, IsTheEighteenByteFormatWithCtrlAndATerminator) {
  const ControlOpenFormat f = MakeControlOpenFormat();
  const auto* bytes = reinterpret_cast<const BYTE*>(&f);
  const BYTE expected[23] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 0x02, 0, 4, 0, 16, 0, 4, 0,
                             'C', 'T', 'R', 'L', 0};
  for (int i = 0; i < 23; ++i) EXPECT_EQ(bytes[i], expected[i]) << i;
}

// Through the simulated card: its driver module, the wave API and the card service.
class DeviceMapOnTheCard : public mgrtest::CardMachine {};

TEST_F(DeviceMapOnTheCard, TheCardsPairDevicesFillTheTables) {
  struct Case {
    int cards;
    const char* foreign;
  } cases[] = {{1, "0"}, {2, "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    // Both devnodes are configured even when one card is installed; the second must then stay out
    // of the map.
    Install(c.cards, {std::string("ForeignDevice=") + c.foreign, "Card1Devnode=4097", "Card2Devnode=8194"});
    BuildDeviceMap();
    EXPECT_EQ(deviceMap.numCards, c.cards);
    EXPECT_TRUE(deviceMap.cardsFound);
    EXPECT_EQ(deviceMap.inFound, 4 * c.cards);
    EXPECT_EQ(deviceMap.outFound, 4 * c.cards);
    for (int i = 0; i < kMaxPairs; ++i) {
      const int expected = i < 4 * c.cards ? i : -1;  // "1-2" .. "9-10" .. are indices 0, 1, ...
      EXPECT_EQ(deviceMap.inDeviceIds[i], expected) << i;
      EXPECT_EQ(deviceMap.outDeviceIds[i], expected) << i;
    }
    EXPECT_EQ(deviceMap.cardDevnodes[0], 4097);
    EXPECT_EQ(deviceMap.cardDevnodes[1], c.cards == 2 ? 8194 : -1);
    // The loop installs a second machine within the same test, so the running one is stopped and
    // its driver dropped first.
    Tarnctl({"stop"});
    winmm::ResetDrivers();
  }
}

TEST_F(DeviceMapOnTheCard, ARangeOpensEachPairDeviceForBothItsChannels) {
  Install(2);
  BuildDeviceMap();
  for (int card = 1; card <= 2; ++card) {
    for (int pair = 0; pair < 4; ++pair) {
      // Gives every pair its own level, so that a handle opened on the wrong device reads a wrong
      // value. Card 2, pair 2 gets 0x2200.
      const DWORD level = 0x1000 * card + 0x100 * pair;
      Tarnctl({"set", "out-level", std::to_string(card), mgrtest::PairArg(pair), mgrtest::HexArg(level)});
    }
  }
  ControlHandle table[16] = {};
  ReplyBlock reply;
  OpenControlRange(0, ControlDirection::Out, 0, 7, 0, 1, table);
  for (int k = 0; k < 16; ++k) {
    ASSERT_NE(table[k], 0u) << k;
    // The table holds eight channels per card, two per pair: entry 13 is card 1, pair 2. Cards
    // count from 0 here but from 1 in the control tool, hence card + 1 below.
    const int card = k / 8, pair = (k % 8) / 2;
    // Entry k reads the level of its own pair device.
    WORD left = 0, right = 0;
    ASSERT_TRUE(ReadStereo(table[k], WODM_GETVOLUME, reply, left, right)) << k;
    EXPECT_EQ(MakeStereo(left, right), 0x1000u * (card + 1) + 0x100u * pair) << k;
  }
  CloseControls(ControlDirection::Out, 16, table);
  // Closing also clears the entries, so a stale handle cannot be used or closed again.
  for (auto h : table) EXPECT_EQ(h, 0u);
}

}  // namespace
