// Every window of the manager, as the program makes it: no caption wider than the room its control
// gives it, in the look the windows are drawn with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/render.h"
#include "manager/shell/about.h"
#include "manager/tests/input_mixer_fixture.h"

namespace {

TEST_F(InputMixerTest, EveryCaptionOfTheManagersWindowsFitsItsControl) {
  Start(4);
  ASSERT_NE(Open(), nullptr);
  const std::vector<TForm*> windows = {MixControlWnd, mixer(), AboutBox};
  for (TForm* window : windows) EXPECT_EQ(ClippedCaptions(window), std::vector<std::string>{}) << window->Name();
}

}  // namespace
