/*
 * Tests the controls that carry a German and an English text, and the speed button's extra OnDown
 * event. The caption tests run once for each listed control class; the speed button tests build
 * grouped buttons whose handlers append to one shared event list, which is compared with the
 * expected order. Buttons are pressed in three ways: by SetDown, by direct mouse calls, and by
 * simulated clicks, for which the form is shown first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/simulate.h"
#include "manager/controls/Class_b.h"
#include "manager/tests/controls_fixture.h"

namespace {

template <class T>
class BilingualCaption : public ControlsTest {};
using BilingualClasses = ::testing::Types<TExtLabel, TExtButton, TExtCheckBox, TExtRadioButton,
                                          TExtGroupBox, TExtSpeedButton>;
// Runs each TYPED_TEST below once per class in the list; a control added there gets the same
// checks.
TYPED_TEST_SUITE(BilingualCaption, BilingualClasses);

// The German text is written through to the base caption, an empty one included, while the English
// text changes only its own property. The way back does not exist: writing the base caption leaves
// both texts alone.
TYPED_TEST(BilingualCaption, GermanIsShownEnglishIsOnlyKept) {
  auto* control = new TypeParam(this->form);
  control->SetParent(this->host);
  control->SetCaption("Start");
  control->SetCaptionEnglish("Settings");
  EXPECT_EQ(control->Caption(), "Start");
  EXPECT_EQ(control->CaptionEnglish(), "Settings");
  control->SetCaptionGerman("Einstellungen");
  EXPECT_EQ(control->Caption(), "Einstellungen");
  control->SetCaptionGerman("");
  EXPECT_EQ(control->Caption(), "");
  // Program code may write the base caption; the German text stays as it was.
  control->SetCaption("Neu");
  EXPECT_EQ(control->CaptionGerman(), "");
  EXPECT_EQ(control->CaptionEnglish(), "Settings");
}

TYPED_TEST(BilingualCaption, LoadingShowsCaptionGermanOverTheBaseCaption) {
  auto* overwritten = new TypeParam(this->form);
  auto* kept = new TypeParam(this->form);
  // Between BeginLoading and EndLoading the properties are set as if read from form data, so the
  // captions are checked only after loading has ended.
  this->form->BeginLoading();
  for (auto* control : {overwritten, kept}) {
    control->SetParent(this->host);
    control->SetCaption("X");  // the form data's order: Caption, CaptionEnglish, CaptionGerman
    control->SetCaptionEnglish("E");
  }
  // Only this control gets a German text. The other shows that a German caption never set does not
  // blank the base caption "X".
  overwritten->SetCaptionGerman("Y");
  this->form->EndLoading();
  EXPECT_EQ(overwritten->Caption(), "Y");
  EXPECT_EQ(kept->Caption(), "X");
}

// A grouped speed button that records its events in order.
struct SpeedButtonFixture : ControlsTest {
  // The form owns the button and the host shows it. Both handlers write to the same list, so the
  // list also tells which event came first.
  TExtSpeedButton* Button(int group, bool allowAllUp) {
    auto* button = new TExtSpeedButton(form);
    button->SetParent(host);
    button->SetGroupIndex(group);
    button->SetAllowAllUp(allowAllUp);
    button->OnClick = [this](TObject*) { events.push_back("click"); };
    button->OnDown = [this, button](TObject* sender) {
      EXPECT_EQ(sender, button);
      events.push_back("down");
    };
    return button;
  }
  std::vector<std::string> events;
};

TEST_F(SpeedButtonFixture, WritingDownRaisesOnDownOnlyFromUpToDown) {
  const struct {
    int group;
    bool allowAllUp;
    // The values given to SetDown one after another; expected lists the events they must raise
    // together. Up, down, up, down thus gives two "down" entries, as going up raises nothing.
    std::vector<bool> writes;
    std::vector<std::string> expected;
    bool finallyDown;
  } cases[] = {
      {0, false, {true}, {}, false},                      // group 0 never stays down
      {1, true, {true, true}, {"down"}, true},            // already down: nothing more
      {1, true, {true, false, true}, {"down", "down"}, true},
      {1, false, {true, false}, {"down"}, true},          // the group keeps one button down
      {1, true, {false}, {}, false},
  };
  for (const auto& c : cases) {
    // The list belongs to the fixture and still holds the events of the previous case.
    events.clear();
    TExtSpeedButton* button = Button(c.group, c.allowAllUp);
    for (bool down : c.writes) button->SetDown(down);
    EXPECT_EQ(events, c.expected) << "group " << c.group;
    EXPECT_EQ(button->Down(), c.finallyDown) << "group " << c.group;
    // Several cases use group 1 on the same host; a button left behind would join the next case's
    // group and change its result.
    button->Free();
  }
}

TEST_F(SpeedButtonFixture, ClickPressesThenRaisesOnDownAfterOnClick) {
  TExtSpeedButton* button = Button(1, true);
  // Gives the button a known size, so that the point 5, 5 of the clicks lies inside it.
  button->SetBounds(10, 10, 20, 16);
  ShowForm();
  SimulateClick(button, 5, 5);
  Application->ProcessMessages();
  EXPECT_TRUE(button->Down());
  EXPECT_EQ(events, (std::vector<std::string>{"click", "down"}));
  events.clear();
  // With all buttons allowed up, a second click releases the button: OnClick comes again, OnDown
  // does not.
  SimulateClick(button, 5, 5);
  Application->ProcessMessages();
  EXPECT_FALSE(button->Down());
  EXPECT_EQ(events, (std::vector<std::string>{"click"}));
}

TEST_F(SpeedButtonFixture, ClickingAnotherButtonOfTheGroupRaisesOnDownForItOnly) {
  TExtSpeedButton* first = Button(2, false);
  TExtSpeedButton* second = Button(2, false);
  first->SetDown(true);
  // Pressing the first button by SetDown has already recorded a "down", which is not part of what
  // is tested.
  events.clear();
  // Calls the mouse methods directly, so the form need not be shown. Press and release both lie
  // inside the button, which makes it a click.
  second->MouseDown(mbLeft, 0, 1, 1);
  second->MouseUp(mbLeft, 0, 1, 1);
  EXPECT_TRUE(second->Down());
  EXPECT_FALSE(first->Down());
  EXPECT_EQ(events, (std::vector<std::string>{"click", "down"}));
  // A release outside the button changes nothing.
  events.clear();
  first->MouseDown(mbLeft, 0, 1, 1);
  // The negative x lies to the left of the button, so this press does not count as a click and the
  // second button stays the one that is down.
  first->MouseUp(mbLeft, 0, -5, 1);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(first->Down());
}

TEST_F(SpeedButtonFixture, HintGermanIsTheTooltipHintEnglishIsNot) {
  TExtSpeedButton* button = Button(0, false);
  button->SetBounds(10, 10, 20, 16);
  button->SetShowHint(true);
  ShowForm();
  button->SetHintGerman("Stummschaltung");
  EXPECT_EQ(button->Hint(), "Stummschaltung");
  // Checks the tooltip as well as the property, since the German text has to reach what the user
  // sees.
  EXPECT_EQ(WidgetToolTip(button), "Stummschaltung");
  button->SetHintEnglish("Mute");
  EXPECT_EQ(button->HintEnglish(), "Mute");
  EXPECT_EQ(WidgetToolTip(button), "Stummschaltung");
}

}  // namespace
