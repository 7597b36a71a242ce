// The control window's own behaviour on a machine with a card: what it keeps between runs.
#include <gtest/gtest.h>

#include "manager/tests/input_mixer_fixture.h"

namespace {

using ControlWindowTest = InputMixerTest;

// The manager starts at every log-on and mostly ends without the window ever shown: such a run
// leaves the placement the person chose as it was.
TEST_F(ControlWindowTest, ARunThatNeverShowedTheWindowKeepsItsPlacement) {
  StartOnFake(1);
  const auto nextRun = [] {
    MixControlWnd->Free();
    MixControlWnd = NewForm<TMixControlWnd>(Application);
  };
  MixControlWnd->Show();
  MixControlWnd->SetLeft(40);
  MixControlWnd->SetTop(30);
  MixControlWnd->chkStayOnTop->SetChecked(true);
  MixControlWnd->Close();

  nextRun();
  MixControlWnd->Close();

  nextRun();
  MixControlWnd->Show();
  EXPECT_EQ(MixControlWnd->Left(), 40);
  EXPECT_EQ(MixControlWnd->Top(), 30);
  EXPECT_TRUE(MixControlWnd->chkStayOnTop->Checked());
  MixControlWnd->Close();
}

}  // namespace
