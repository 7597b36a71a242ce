// The settings pages' bindings: a user's change runs its control's action, which says whether
// Apply becomes possible; what the dialog writes into its controls itself, also in a fill inside
// a fill, runs nothing.
#include <gtest/gtest.h>

#include "forms/comctrls.h"
#include "forms/extctrls.h"
#include "forms/stdctrls.h"
#include "manager/settings/CfgBinding.h"

namespace {

class CfgBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    box = new TCheckBox(&host);
    bar = new TTrackBar(&host);
    bar->SetMax(10);
    bindings.Bind({{box,
                    [this] {
                      ++boxActions;
                      return true;
                    }},
                   {bar, [this] {
                      ++barActions;
                      return false;
                    }}});
  }

  TPanel host{nullptr};
  TCheckBox* box = nullptr;
  TTrackBar* bar = nullptr;
  int boxActions = 0, barActions = 0, changes = 0;
  TCfgBindings bindings{[this] { ++changes; }};
};

TEST_F(CfgBindingsTest, AChangeRunsItsActionAndApplyFollowsWhatTheActionSays) {
  box->SetChecked(true);
  bar->SetPosition(4);
  EXPECT_EQ(boxActions, 1);
  EXPECT_EQ(barActions, 1);
  EXPECT_EQ(changes, 1) << "the bar's action leaves Apply as it is";
}

TEST_F(CfgBindingsTest, WritesWhileHeldRunNothingAlsoAfterAnInnerHoldEnds) {
  {
    auto outer = bindings.Hold();
    {
      auto inner = bindings.Hold();
      box->SetChecked(true);
    }
    bar->SetPosition(4);
  }
  EXPECT_EQ(boxActions + barActions + changes, 0);
  box->SetChecked(false);
  EXPECT_EQ(boxActions, 1) << "the hold ends with its scope";
  EXPECT_EQ(changes, 1);
}

}  // namespace
