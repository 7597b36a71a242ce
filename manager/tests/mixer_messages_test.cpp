/*
 * Checks the mixer's value conversions by themselves, then sends its driver messages to an
 * installed card. The card tests work on two sides: one goes through the handles opened in SetUp,
 * the other through tarnctl, so a wrong message or swapped words show as a different value. The
 * notification tests register a record for a bare window, change the card with tarnctl and wait
 * for the post. Handles are opened for each test and closed in TearDown.
 */
#include <gtest/gtest.h>

#include <vector>

#include "manager/driverlink/DeviceMap.h"
#include "manager/mixer/MixerRequests.h"
#include "manager/mixer/MixerValues.h"
#include "manager/tests/card_machine.h"
#include "platform/user/user.h"
#include "testsupport/wait.h"

namespace {

using mgrtest::HexArg;
using mgrtest::PairArg;

// A gain word holds the position in its high byte: 164 is 0xA4, giving 0xA400, and reading 0x6480
// drops the low byte and gives 100. A level word holds twice the position there: 127 gives 0xFE00,
// and 0x0A00 reads as 5. Reading keeps gains within 31 to 164 and levels within 4 to 127, so
// 0x07FF, which would be 3, reads as 4. Doubling 128 would overflow the byte, so it is written
// like 127.
TEST(MixerValues, PositionsAndWordsConvertBothWays) {
  struct Case {
    const char* what;
    int got, expected;
  } cases[] = {
      {"gain 31 written", GainWord(31), 0x1F00},
      {"gain 164 written", GainWord(164), 0xA400},
      {"gain word 0x0000 read", GainPosition(0x0000), 31},
      {"gain word 0xFFFF read", GainPosition(0xFFFF), 164},
      {"gain word 0x6480 read", GainPosition(0x6480), 100},
      {"level 127 written", LevelWord(127), 0xFE00},
      {"level 4 written", LevelWord(4), 0x0800},
      {"level beyond 127 does not wrap", LevelWord(128), 0xFE00},
      {"level word 0xFFFF read", LevelPosition(0xFFFF), 127},
      {"level word 0x07FF read", LevelPosition(0x07FF), 4},
      {"level word 0x0000 read", LevelPosition(0x0000), 4},
      {"level word 0x0800 read", LevelPosition(0x0800), 4},
      {"level word 0x0A00 read", LevelPosition(0x0A00), 5},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// The high word is the source, with 0xFFFF standing for none and read as -1. In the low word
// 0x0001 means OnRec and 0x0100 means OnPunch, and neither means Always. 0x00020001 is thus source
// 2 with OnRec, and writing that choice gives the same value back.
TEST(MixerValues, MonitorRoutesPackAndShowAsTheButtonsDo) {
  struct Case {
    DWORD value;
    int source;
    MonitorMode mode;
  } read[] = {
      {0xFFFF0000, -1, MonitorMode::Always}, {0x00020001, 2, MonitorMode::OnRec},
      {0x00010100, 1, MonitorMode::OnPunch}, {0x00030101, 3, MonitorMode::OnPunch},  // both flags: punch-in
      {0x00000000, 0, MonitorMode::Always},  {0xFFFF0100, -1, MonitorMode::OnPunch},
  };
  for (const auto& c : read) {
    const MonitorChoice choice = RouteChoice(c.value);
    EXPECT_EQ(choice.source, c.source) << std::hex << c.value;
    EXPECT_EQ(choice.mode, c.mode) << std::hex << c.value;
  }
  EXPECT_EQ(RouteValue({2, MonitorMode::OnRec}), 0x00020001u);
  EXPECT_EQ(RouteValue({0, MonitorMode::OnPunch}), 0x00000100u);
  EXPECT_EQ(RouteValue({-1, MonitorMode::Always}), 0xFFFF0000u);
  EXPECT_EQ(RouteValue({-1, MonitorMode::OnRec}), 0xFFFF0001u);
}

TEST(MixerValues, InputStateBits) {
  // The ignore bit 0x0100 decides this by itself: 0x0144 is ignored although its recording bit
  // 0x0004 and punch-in bit 0x0040 are set as well.
  EXPECT_TRUE(InputStateIgnored(0x0144));
  EXPECT_TRUE(InputStateIgnored(0x0100));
  EXPECT_FALSE(InputStateIgnored(0x0044));
  EXPECT_TRUE(InputRecording(0x0004));
  EXPECT_FALSE(InputRecording(0x0040));
  EXPECT_TRUE(InputPunchIn(0x0040));
}

// Card 2's third pair (index 6) through the driver module and the card service.
class MixerOnTheCard : public mgrtest::CardMachine {
 protected:
  static constexpr int kCard = 1, kPair = 2;
  void SetUp() override {
    Install(2);
    BuildDeviceMap();
    // A failure here skips the test body, but TearDown still runs, with both handles at their
    // initial 0.
    ASSERT_EQ(deviceMap.numCards, 2);
    OpenInControl(0, kCard * 4 + kPair, in_);
    OpenOutControl(0, kCard * 4 + kPair, out_);
  }
  void TearDown() override {
    ControlHandle ins[] = {in_}, outs[] = {out_};
    CloseControls(ControlDirection::In, 1, ins);
    CloseControls(ControlDirection::Out, 1, outs);
  }
  // Tarnctl counts cards from 1 while kCard counts from 0, hence the "2" here and in Set.
  std::string Get(const char* kind) { return Tarnctl({"get", kind, "2", PairArg(kPair)}); }
  void Set(const char* kind, DWORD value) { Tarnctl({"set", kind, "2", PairArg(kPair), HexArg(value)}); }

  ControlHandle in_ = 0, out_ = 0;
  ReplyBlock reply_;
};

// The left word lands in the low half of the stored value: gains 31 and 164 become 0x1F00 and
// 0xA400 and are kept as 0xA4001F00. The two sides differ in each case, so a swap cannot pass
// unnoticed.
TEST_F(MixerOnTheCard, SetValuesReachTheCardAsWords) {
  struct Case {
    bool input;
    UINT message;
    WORD left, right;
    const char* kind;
    const char* stored;
  } cases[] = {
      {true, DM_IN_SET_GAIN, GainWord(31), GainWord(164), "in-gain", "0xA4001F00"},
      {false, WODM_SETVOLUME, LevelWord(127), LevelWord(4), "out-level", "0x0800FE00"},
      {true, DM_IN_SET_MUTE, MuteWord(true), MuteWord(false), "in-mute", "0x0000FFFF"},
      {false, DM_OUT_SET_MUTE, MuteWord(false), MuteWord(true), "out-mute", "0xFFFF0000"},
  };
  for (const auto& c : cases) {
    SetStereo(c.input ? in_ : out_, c.message, c.left, c.right);
    EXPECT_EQ(Get(c.kind), c.stored) << c.kind;
  }
  // A route is one value for the whole pair and not a left and a right word, so it has its own
  // call.
  SetRoute(out_, RouteValue({2, MonitorMode::OnRec}));
  EXPECT_EQ(Get("route"), "0x00020001");
}

TEST_F(MixerOnTheCard, RepliesReadBackAsPositionsAndStates) {
  // The stored words lie at or beyond the ends of the ranges: left gain 0x0000 must read as 31 and
  // right gain 0xFFFF as 164.
  Set("in-gain", 0xFFFF0000);
  Set("out-level", 0x07FFFFFF);
  // A word that is not zero counts as muted, not just 0xFFFF: here the right word is 1, and in the
  // next value the left word is 2.
  Set("in-mute", 0x00010000);
  Set("out-mute", 0x00000002);
  Set("route", 0x00030101);
  WORD left = 0, right = 0;
  ASSERT_TRUE(ReadStereo(in_, DM_IN_GET_GAIN, reply_, left, right));
  EXPECT_EQ(GainPosition(left), 31);
  EXPECT_EQ(GainPosition(right), 164);
  ASSERT_TRUE(ReadStereo(out_, WODM_GETVOLUME, reply_, left, right));
  EXPECT_EQ(LevelPosition(left), 127);
  EXPECT_EQ(LevelPosition(right), 4);
  ASSERT_TRUE(ReadStereo(in_, DM_IN_GET_MUTE, reply_, left, right));
  EXPECT_FALSE(IsMuted(left));
  EXPECT_TRUE(IsMuted(right));
  ASSERT_TRUE(ReadStereo(out_, DM_OUT_GET_MUTE, reply_, left, right));
  EXPECT_TRUE(IsMuted(left));
  EXPECT_FALSE(IsMuted(right));
  DWORD route = 0;
  ASSERT_TRUE(ReadRoute(out_, reply_, route));
  EXPECT_EQ(RouteChoice(route).source, 3);
  EXPECT_EQ(RouteChoice(route).mode, MonitorMode::OnPunch);
}

TEST_F(MixerOnTheCard, AFailedReadLeavesThePresetBlockAndTheCallersValues) {
  PresetMuteReply(reply_);
  // The preset leaves left at 0 and right at 0xFFFF. This uneven pattern is what the block must
  // still hold after the failed read.
  EXPECT_EQ(MakeStereo(reply_->Left, reply_->Right), 0xFFFF0000u);
  Tarnctl({"fail", "4042", "2", PairArg(kPair)});  // the next DM_IN_GET_MUTE of this pair fails
  // 7 and 9 are neither of the two words MuteWord gives, so an overwritten variable would stand
  // out.
  WORD left = 7, right = 9;
  EXPECT_FALSE(ReadStereo(in_, DM_IN_GET_MUTE, reply_, left, right));
  EXPECT_EQ(left, 7);
  EXPECT_EQ(right, 9);
  EXPECT_EQ(MakeStereo(reply_->Left, reply_->Right), 0xFFFF0000u);
  // A handle that is not open fails the same way.
  EXPECT_FALSE(ReadStereo(0, DM_IN_GET_MUTE, reply_, left, right));
}

TEST_F(MixerOnTheCard, PeaksOfAMeteredPairAreRead) {
  MeterBlock meter;
  ASSERT_TRUE(InMeterStart(in_));
  DWORD left = 0, right = 0;
  // Metering has just begun and the first reads may still bring zero, so the read is repeated
  // until a peak appears.
  EXPECT_TRUE(testsupport::WaitFor([&] { return ReadPeaks(ControlDirection::In, in_, meter, left, right) && left > 0; }));
  EXPECT_LE(left, 32767u);
  EXPECT_TRUE(InMeterStop(in_));
  // Handle 0 is refused even though the block has served good reads before.
  EXPECT_FALSE(ReadPeaks(ControlDirection::In, 0, meter, left, right));
}

// A window that records what the driver posts to it.
struct PostedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class NotifyWindow {
 public:
  NotifyWindow()
      : hwnd_(CreateWindowHandle([this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
          // Other messages reach this procedure too, so just the range of the driver's
          // notifications is recorded. The lambda holds this object's address, so the object must
          // stay where it was built.
          if (m >= WM_INPUT_STATE && m <= WM_OUT_ROUTE_CHANGED) posted_.push_back({m, w, l});
          return 0;
        }, false)) {}
  ~NotifyWindow() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  const std::vector<PostedMessage>& posted() const { return posted_; }
  // The search covers all that was recorded since the window was made, so a message that came
  // earlier ends the wait at once.
  bool WaitFor(UINT message) {
    return testsupport::WaitFor([&] {
      for (const auto& p : posted_) {
        if (p.message == message) return true;
      }
      return false;
    });
  }

 private:
  // Declared before hwnd_ because members are built in this order, and the window made by hwnd_'s
  // initializer may already call the procedure that fills this vector.
  std::vector<PostedMessage> posted_;
  HWND hwnd_;
};

TEST_F(MixerOnTheCard, ARegisteredRecordPostsItsMessageAndAnUnregisteredOneNoLonger) {
  NotifyWindow window;
  NotifyRecords records;
  // Card 1 and pair 2 pack into 0x00010002, which the driver must hand back unchanged as lParam.
  const LPARAM pairParam = kCard << 16 | kPair;
  RegisterNotify(out_, records, kCard, kPair, NOTIFY_OUT_LEVEL, window.hwnd(), static_cast<DWORD>(pairParam));
  const NotifyRecord& r = records->Records[kCard * 4 + kPair];
  EXPECT_EQ(r.EventMask, NOTIFY_OUT_LEVEL);
  EXPECT_EQ(r.MessageId, WM_OUT_LEVEL_CHANGED);
  EXPECT_EQ(r.Window16, WOWHandle16(window.hwnd()));
  // Records are 14 bytes each and lie card by card, four to a card, so index 1 * 4 + 2 = 6 starts
  // 84 bytes into the block.
  EXPECT_EQ(NotifyRecordAddress(records, kCard, kPair), records.address() + 14 * 6);

  Set("out-level", 0x40004000);
  ASSERT_TRUE(window.WaitFor(WM_OUT_LEVEL_CHANGED));
  EXPECT_EQ(window.posted().back().lParam, pairParam);

  // After the level record is gone, a level change and then a mute change bring only the mute.
  UnregisterNotify(out_, records, kCard, kPair, NOTIFY_OUT_LEVEL);
  RegisterNotify(out_, records, kCard, kPair, NOTIFY_OUT_MUTE, window.hwnd(), static_cast<DWORD>(pairParam));
  // The level is changed first, so a post from the removed record would come ahead of the mute
  // message and raise the count to three.
  Set("out-level", 0x50005000);
  Set("out-mute", 0xFFFFFFFF);
  ASSERT_TRUE(window.WaitFor(WM_OUT_MUTE_CHANGED));
  ASSERT_EQ(window.posted().size(), 2u);
  EXPECT_EQ(window.posted()[1].message, WM_OUT_MUTE_CHANGED);
  // The record is withdrawn while the block and the window still exist; both go when the test
  // returns.
  UnregisterNotify(out_, records, kCard, kPair, NOTIFY_OUT_MUTE);
}

TEST_F(MixerOnTheCard, TheInputStateRecordPostsItsTokenWithTheStateBits) {
  NotifyWindow window;
  NotifyRecords records;
  // This record's lParam is the caller's own token and not a packed card and pair; the state bits
  // travel in wParam.
  constexpr DWORD kToken = 0x00C0FFEE;
  RegisterNotify(in_, records, kCard, kPair, NOTIFY_INPUT_STATE, window.hwnd(), kToken);
  Tarnctl({"record", "2", PairArg(kPair), "on"});
  ASSERT_TRUE(window.WaitFor(WM_INPUT_STATE));
  EXPECT_EQ(window.posted().back().lParam, static_cast<LPARAM>(kToken));
  EXPECT_TRUE(InputRecording(window.posted().back().wParam));
  UnregisterNotify(in_, records, kCard, kPair, NOTIFY_INPUT_STATE);
}

}  // namespace
