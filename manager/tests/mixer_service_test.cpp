// The mixers through the whole chain while their card service fails: stopped (it takes requests
// and answers none) or killed and started anew.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "forms/simulate.h"
#include "manager/driverlink/SliderWalkers.h"
#include "manager/mixer/MixerValues.h"
#include "manager/tests/mixer_fixture.h"
#include "platform/profile/profile.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

// The longest time one round of the window's messages took while the loop ran for `span`.
Clock::duration LongestRound(Clock::duration span) {
  Clock::duration longest{};
  const auto end = Clock::now() + span;
  while (Clock::now() < end) {
    const auto start = Clock::now();
    Application->ProcessMessages();
    longest = std::max(longest, Clock::now() - start);
  }
  return longest;
}

TEST_F(InputMixerTest, AStoppedCardServiceLeavesTheWindowFreeAndMeteringComesBackByItself) {
  Start(4);
  ASSERT_NE(Open(), nullptr);
  Tarnctl({"source", "1", "1-2", "in", "tone", "1000", "-6"});
  ASSERT_TRUE(Until([&] { return Meter(1)->Level() >= 16000; }));
  const pid_t service = CardServicePid();
  ASSERT_GT(service, 0);
  ASSERT_EQ(kill(service, SIGSTOP), 0);

  EXPECT_LT(LongestRound(1500ms), 200ms) << "every poll waits briefly, then polling backs off";
  const auto clicked = Clock::now();
  SimulateClick(MuteButton(3), 5, 5);
  Application->ProcessMessages();
  EXPECT_LT(Clock::now() - clicked, 200ms);

  ASSERT_EQ(kill(service, SIGCONT), 0);
  Tarnctl({"source", "1", "1-2", "in", "silence"});
  EXPECT_TRUE(Until([&] { return Meter(1)->Level() == 0; })) << "metering resumes by itself";
  Tarnctl({"source", "1", "1-2", "in", "tone", "1000", "-6"});
  EXPECT_TRUE(Until([&] { return Meter(1)->Level() >= 16000; }));
}

// Both mixers meter when their card service is killed: the next request starts a new one, and
// meters, mutes and notifications work again within a second, in the same windows.
TEST_F(InputMixerTest, BothMixersGoOnWithTheNewServiceWhenTheirsWasKilled) {
  Start(1);
  ASSERT_NE(Open(), nullptr);
  MixControlWnd->chkAnalogOutputs->SetChecked(true);
  Application->ProcessMessages();
  ASSERT_NE(frmAnalogOut, nullptr);
  TSlider* outFader = nullptr;
  ForEachSlider(frmAnalogOut, [&](TComponent*, TSlider* fader) {
    if (fader->Number() == 2) outFader = fader;
  });
  ASSERT_NE(outFader, nullptr);
  // The new service starts with a tone on inputs 1-2.
  ASSERT_TRUE(WritePrivateProfileStringA("Sources", "Card1In1-2", "tone 1000 -6", "\\hardware.ini"));
  const pid_t service = CardServicePid();
  ASSERT_GT(service, 0);
  ASSERT_EQ(kill(service, SIGKILL), 0);
  ASSERT_TRUE(Until([&] { return !Alive(service); }));
  const auto killed = Clock::now();

  EXPECT_TRUE(Until([&] { return Meter(1)->Level() >= 16000; }, 1000)) << "meters";
  EXPECT_LT(Clock::now() - killed, 1s);
  SimulateClick(MuteButton(1), 5, 5);
  EXPECT_EQ(Get("in-mute", 1, 0) & 0xFFFF, 0xFFFFu) << "mutes";
  const int before = outFader->Position();
  Tarnctl({"set", "out-level", "1", "3-4", "0x20002000"});
  EXPECT_TRUE(Until([&] { return outFader->Position() != before; })) << "notifications";
  MixControlWnd->chkAnalogOutputs->SetChecked(false);
  Application->ProcessMessages();
}

}  // namespace
