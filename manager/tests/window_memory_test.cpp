// What a window keeps once it has closed. The manager stays in the tray all day, and the person
// opens the mixers and the settings many times: each time the heap must come back to where it was.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "manager/settings/frmCfg.h"
#include "manager/tests/mixer_fixture.h"

namespace {

struct WindowCase {
  const char* name;
  TCheckBox* (*box)();
  bool (*open)();
};

const WindowCase kWindows[] = {
    {"InputMixer", []() -> TCheckBox* { return MixControlWnd->chkAnalogInputs; },
     [] { return frmAnalogInp != nullptr; }},
    {"OutputMixer", []() -> TCheckBox* { return MixControlWnd->chkAnalogOutputs; },
     [] { return frmAnalogOut != nullptr; }},
    {"Settings", []() -> TCheckBox* { return MixControlWnd->chkSettings; }, [] { return dlgCfg != nullptr; }},
};

// Bytes the program has taken from the heap and not given back.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

// The allocator keeps up to seven freed blocks of each small size per thread for reuse, and the
// heap's figures count them as in use; that cache fills slowly over many rounds. Filled up before
// the first figure, it cannot grow behind the rounds' backs.
void FillAllocatorCache() {
  constexpr std::size_t kSmallest = 24;  // the requests of each size class the cache holds
  constexpr std::size_t kLargest = 1032;
  constexpr std::size_t kClassStep = 16;
  constexpr int kKeptPerSize = 7;
  std::vector<void*> blocks;
  blocks.reserve((kLargest - kSmallest) / kClassStep * kKeptPerSize + kKeptPerSize);
  for (std::size_t size = kSmallest; size <= kLargest; size += kClassStep) {
    for (int i = 0; i < kKeptPerSize; ++i) blocks.push_back(std::malloc(size));
  }
  for (void* block : blocks) std::free(block);
}

class WindowMemoryTest : public InputMixerTest, public testing::WithParamInterface<WindowCase> {
 protected:
  // Opens the window through its box, lets it run a little more than one meter poll (its
  // meters read and fall, its controls are drawn), and closes it through the box again.
  void Round() {
    const WindowCase& window = GetParam();
    window.box()->SetChecked(true);
    ASSERT_TRUE(window.open()) << window.name;
    Until([] { return false; }, 150);
    window.box()->SetChecked(false);
    ASSERT_FALSE(window.open()) << window.name;
    Application->ProcessMessages();
  }
};

// The first rounds fill what is made once and kept for the next window (the toolkit's caches of
// fonts and styles, the registry's pages); after them a round must leave (almost) nothing behind.
TEST_P(WindowMemoryTest, ARoundOfOpeningAndClosingKeepsNothing) {
  Start(4);
  MixControlWnd->Show();
  Application->ProcessMessages();
  constexpr int kWarmUp = 3;
  constexpr int kRounds = 12;
  // A few words a round for what grows in steps (a vector doubling, a hash table growing), far
  // below the kilobytes a window's controls, handles or connections take.
  constexpr std::size_t kSlackPerRound = 64;
  for (int i = 0; i < kWarmUp; ++i) ASSERT_NO_FATAL_FAILURE(Round());
  FillAllocatorCache();
  const std::size_t before = HeapInUse();
  for (int i = 0; i < kRounds; ++i) ASSERT_NO_FATAL_FAILURE(Round());
  const std::size_t after = HeapInUse();
  const long long grown = static_cast<long long>(after) - static_cast<long long>(before);
  EXPECT_LE(grown, static_cast<long long>(kSlackPerRound * kRounds))
      << GetParam().name << " kept " << grown / kRounds << " bytes a round";
  MixControlWnd->Close();
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowMemoryTest, testing::ValuesIn(kWindows),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
