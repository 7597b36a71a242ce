/*
 * Checks a fader whose knob travels along a narrow track and whose position follows from the
 * knob's offset above the bottom. A position write or a mouse move goes through the bounds, places
 * the knob and raises OnChange. The knob is a sibling of the track on the same host and joins it
 * only at set-up, which happens at the end of loading or at the first paint. Set-up raises
 * OnChange too, so tests that count reports clear the list first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "forms/simulate.h"
#include "manager/controls/MathX.h"
#include "manager/controls/audioctl32.h"
#include "manager/tests/controls_fixture.h"

namespace {

// A fader on a bare panel (no toolkit side), set up as by a first paint, that records the
// positions its OnChange reports.
struct Fader {
  // The lambda captures this, so a Fader must stay where it was built. Paint comes last because it
  // does the set-up, with the geometry and the handler already in place.
  explicit Fader(bool mixer = false) {
    host.SetBounds(0, 0, 200, 300);
    slider = new TSlider(&host);
    slider->SetParent(&host);
    slider->SetLeft(20);
    slider->SetTop(10);
    if (mixer) {
      slider->SetMax(164);
      slider->SetMin(31);
      slider->SetPosition(31);
      slider->SetHeight(112);
      slider->SetBtnHeight(26);
      slider->SetBtnWidth(18);
      slider->SetMoveRestriction(6);
    }
    slider->OnChange = [this](TObject* sender) {
      EXPECT_EQ(sender, slider);
      changes.push_back(slider->Position());
    };
    slider->Paint();
  }
  // The knob's lowest top: offset 0.
  int BottomTop() const {
    // The knob's centre stops MoveRestriction pixels short of the track's end. For the mixer fader
    // that is 10 + 112 - 13 - 6 = 103, for the default one 10 + 149 - 7 - 4 = 148.
    return slider->Top() + slider->Height() - slider->BtnHeight() / 2 - slider->MoveRestriction();
  }
  void Press(int y = 3) { slider->Knob()->MouseDown(mbLeft, 0, 2, y); }
  // Moves the mouse by dy pixels (down is positive) from where the knob was grabbed.
  void Move(int dy, int anchor = 3) { slider->Knob()->MouseMove(0, 2, anchor + dy); }

  TPanel host{nullptr};
  TSlider* slider;
  std::vector<int> changes;
};

TEST(Slider, DefaultFaderTravelAndKnobAtHalfWay) {
  Fader f;
  EXPECT_EQ(f.slider->Width(), 4);
  EXPECT_EQ(f.slider->Height(), 149);
  EXPECT_EQ(f.slider->Color(), clBlack);
  // The travel is the height less the restriction at both ends: 149 - 2 * 4.
  EXPECT_EQ(f.slider->Travel(), 141);
  f.slider->SetPosition(50);
  EXPECT_EQ(f.slider->Offset(), 70);  // 70.5 rounds to the even neighbour
  EXPECT_EQ(f.slider->Knob()->Top(), f.BottomTop() - 70);
  EXPECT_EQ(f.slider->Knob()->Left(), 20 + 2 - 12);
  EXPECT_EQ(f.slider->Knob()->Parent(), &f.host);
  EXPECT_EQ(f.slider->Knob()->Width(), 24);
  EXPECT_EQ(f.slider->Knob()->Height(), 14);
}

TEST(Slider, MixerFaderDragOffsetsGiveTheirPositionsAndClampAtTheEnds) {
  const struct {
    int moveBy;  // mouse movement from the knob at the bottom; up is negative
    int position;
    int offset;
  } cases[] = {{0, 31, 0},        {-1, 32, 1},     {-25, 64, 25},  {-50, 98, 50},
               {-99, 163, 99},    {-100, 164, 100}, {-160, 164, 100}, {+40, 31, 0}};
  for (const auto& c : cases) {
    // A new fader per row, so that every movement starts with the knob at the bottom. A move of
    // -25 gives 31 + 133 * 25 / 100 = 64.25, hence 64.
    Fader f(true);
    ASSERT_EQ(f.slider->Travel(), 100);
    f.changes.clear();
    f.Press();
    f.Move(c.moveBy);
    EXPECT_EQ(f.slider->Position(), c.position) << c.moveBy;
    EXPECT_EQ(f.slider->Offset(), c.offset) << c.moveBy;
    EXPECT_EQ(f.slider->Knob()->Top(), f.BottomTop() - c.offset) << c.moveBy;
    EXPECT_EQ(f.changes, std::vector<int>{c.position}) << "one OnChange per move";
  }
}

TEST(Slider, EveryMoveOfADragRaisesOnChangeAlsoAtAnEnd) {
  Fader f(true);
  f.changes.clear();
  f.Press();
  f.Move(-150);  // past the top; the knob stops, the mouse goes on
  f.Move(-160);
  f.Move(-140);  // still above the knob's anchor: stays at the top
  EXPECT_EQ(f.changes, (std::vector<int>{164, 164, 164}));
  f.slider->Knob()->MouseUp(mbLeft, 0, 2, 3);
  f.Move(20);  // released: no drag
  EXPECT_EQ(f.changes.size(), 3u);
}

// Writing 100 twice reports it twice: OnChange tells of a write, not of a difference.
TEST(Slider, PositionWritesClampAndAlwaysRaiseOnChange) {
  Fader f(true);
  f.changes.clear();
  const struct {
    int write, position;
  } cases[] = {{200, 164}, {-5, 31}, {100, 100}, {100, 100}};
  std::vector<int> expected;
  for (const auto& c : cases) {
    f.slider->SetPosition(c.write);
    EXPECT_EQ(f.slider->Position(), c.position) << c.write;
    expected.push_back(c.position);
  }
  EXPECT_EQ(f.changes, expected);
}

// 50 is clamped to the only value left, 10. As the range is empty, the fraction is zero and the
// knob goes to the bottom.
TEST(Slider, EqualBoundsGiveRelativeZeroAndTheKnobAtTheBottom) {
  Fader f;
  f.slider->SetMax(10);
  f.slider->SetMin(10);
  f.slider->SetPosition(50);
  EXPECT_EQ(f.slider->Relative(), 0.0);
  EXPECT_EQ(f.slider->Position(), 10);
  EXPECT_EQ(f.slider->Knob()->Top(), f.BottomTop());
}

TEST(Slider, BoundWritesApplyWithTheOldBoundsAndCanRaiseTheRangeError) {
  Fader f;
  f.slider->SetPosition(50);
  f.changes.clear();
  // The old position is applied again before the new minimum is stored, which raises OnChange with
  // 50 and leaves 50 below the minimum of 60. The next bound write then finds it outside and
  // throws.
  f.slider->SetMin(60);  // applies 50 of 0..100, then stores
  EXPECT_EQ(f.slider->Position(), 50);
  EXPECT_EQ(f.changes, std::vector<int>{50});
  try {
    f.slider->SetMax(200);  // 50 of 60..100 lies outside
    FAIL() << "no range error";
  } catch (const ERangeError& error) {
    EXPECT_STREQ(error.what(), "Wert für Position liegt außerhalb von Min und Max");
  }
}

// While the host is loading, writes neither raise OnChange nor give the knob a parent, so
// half-loaded bounds are not reported. EndLoading does the set-up once, with all values in place.
TEST(Slider, LoadedFromFormDataRaisesOnChangeOnceAtSetUpWithTheLoadedPosition) {
  TPanel host(nullptr);
  host.BeginLoading();
  auto* slider = new TSlider(&host);
  slider->SetParent(&host);
  std::vector<int> changes;
  slider->OnChange = [&](TObject*) { changes.push_back(slider->Position()); };
  slider->SetMin(31);
  slider->SetMax(164);
  slider->SetPosition(120);
  slider->SetHeight(112);
  slider->SetMoveRestriction(6);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(slider->Knob()->Parent(), nullptr);
  host.EndLoading();
  EXPECT_EQ(changes, std::vector<int>{120});
  EXPECT_TRUE(slider->IsSetUp());
  EXPECT_EQ(slider->Knob()->Parent(), &host);
  slider->Paint();  // set up already: no second OnChange
  EXPECT_EQ(changes.size(), 1u);
}

TEST(Slider, MadeByProgramCodeSetsUpAtFirstPaintAndBringsAMovedKnobAlong) {
  TPanel host(nullptr);
  auto* slider = new TSlider(&host);
  slider->SetParent(&host);
  int changes = 0;
  slider->OnChange = [&](TObject*) { ++changes; };
  EXPECT_FALSE(slider->IsSetUp());
  EXPECT_EQ(slider->Knob()->Parent(), nullptr);
  slider->Paint();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(slider->Knob()->Parent(), &host);
  // Moving the track leaves the knob behind, since it is not the track's child. The next paint
  // brings it to left 50 + 2 - 12 = 40 and top 40 + 149 - 7 - 4 = 178.
  slider->SetBounds(50, 40, 4, 149);
  EXPECT_NE(slider->Knob()->Left(), 50 + 2 - 12);
  slider->Paint();
  EXPECT_EQ(slider->Knob()->Left(), 50 + 2 - 12);
  EXPECT_EQ(slider->Knob()->Top(), 40 + 149 - 7 - 4);
}

TEST(Slider, ShortTracksLeaveTheKnobNoWay) {
  // With a restriction of 4 at both ends, height 8 leaves no travel, and 5 and 0 would give -3 and
  // -8. The travel stops at zero, and a drag must cope with that without dividing by it.
  for (int height : {8, 5, 0}) {  // travel 0, then what would be negative
    Fader f;
    f.slider->SetHeight(height);
    EXPECT_EQ(f.slider->Travel(), 0) << height;
    f.Press();
    f.Move(-30);
    EXPECT_EQ(f.slider->Relative(), 0.0) << height;
    EXPECT_EQ(f.slider->Position(), 0) << height;
  }
}

TEST(Slider, KnobSizeWritesMoveKnobAndGroove) {
  Fader f(true);
  // 67 of 133 over a travel of 100 is 50.4, hence offset 50.
  f.slider->SetPosition(98);  // offset 50
  EXPECT_EQ(f.slider->Knob()->Top(), f.BottomTop() - 50);
  f.slider->SetBtnHeight(20);
  EXPECT_EQ(f.slider->Knob()->Height(), 20);
  // A lower knob keeps its centre: its top goes from 53 to 56 while half its height shrinks from
  // 13 to 10.
  EXPECT_EQ(f.slider->Knob()->Top(), f.BottomTop() - 50);
  f.slider->SetBtnWidth(30);
  EXPECT_EQ(f.slider->Knob()->Left(), 20 + 2 - 15);
  TControl* groove = f.slider->Knob()->Controls(0);
  EXPECT_EQ(groove->Top(), 8);
  EXPECT_EQ(groove->Width(), 25);
  // The position stays 98, but the travel shrinks to 112 - 2 * 11 = 90, and 67 / 133 * 90 = 45.3
  // gives 45.
  f.slider->SetMoveRestriction(11);  // travel 90: offset 45
  EXPECT_EQ(f.slider->Offset(), 45);
  EXPECT_EQ(f.slider->Knob()->Top(), f.BottomTop() - 45);
  f.slider->SetWidth(12);  // a resize puts the track back to 4
  EXPECT_EQ(f.slider->Width(), 4);
}

TEST_F(ControlsTest, SliderDraggedWithTheMouseOnAShownForm) {
  auto* slider = new TSlider(form);
  slider->SetParent(host);
  slider->SetBounds(40, 20, 4, 112);
  slider->SetMax(164);
  slider->SetMin(31);
  slider->SetPosition(31);
  slider->SetMoveRestriction(6);
  slider->SetBtnHeight(26);
  slider->SetBtnWidth(18);
  std::vector<int> changes;
  slider->OnChange = [&](TObject*) { changes.push_back(slider->Position()); };
  ShowForm();
  ASSERT_TRUE(slider->IsSetUp());
  // The one report so far comes from the set-up at the form's first paint.
  ASSERT_EQ(changes, std::vector<int>{31});
  // Drags from y 4 to y -46 in knob coordinates, 50 pixels up, which is half the travel: 97.5
  // rounds to 98.
  SimulateDrag(slider->Knob(), 3, 4, 3, 4 - 50);
  Application->ProcessMessages();
  EXPECT_EQ(slider->Position(), 98);
  EXPECT_EQ(slider->Knob()->Top(), 20 + 112 - 13 - 6 - 50);
}

}  // namespace
