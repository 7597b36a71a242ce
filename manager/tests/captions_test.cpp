// Every window of the manager, as the program makes it: no caption wider than the room its control
// gives it, in the look the windows are drawn with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/render.h"
#include "manager/shell/about.h"
#include "manager/tests/mixer_fixture.h"

namespace {

TEST_F(InputMixerTest, EveryCaptionOfTheManagersWindowsFitsItsControl) {
  Start(4);
  ASSERT_NE(Open(), nullptr);
  MixControlWnd->chkAnalogOutputs->SetChecked(true);
  ASSERT_NE(frmAnalogOut, nullptr);
  frmAnalogOut->chkPunchMode->SetChecked(true);
  const std::vector<TForm*> windows = {MixControlWnd, mixer(), frmAnalogOut, AboutBox};
  for (TForm* window : windows) EXPECT_EQ(ClippedCaptions(window), std::vector<std::string>{}) << window->Name();
}

}  // namespace
