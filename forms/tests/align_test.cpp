// Alignment: top, bottom, client and none, each control taking its edge of the room the earlier
// ones left.
#include <gtest/gtest.h>

#include "forms/extctrls.h"
#include "forms/tests/forms_fixture.h"

namespace {

class AlignTest : public FormsTest {
 protected:
  // Alignment is set last, when the panel has its parent and bounds. The tests pass the tops in
  // the order in which the panels should stack. The width of 50 remains visible only where the
  // alignment does not stretch the panel.
  TPanel* Panel(TWinControl* parent, TAlign align, int top, int height) {
    auto* p = new TPanel(form);
    p->SetParent(parent);
    p->SetBounds(0, top, 50, height);
    p->SetAlign(align);
    return p;
  }
  // Google Test makes a new fixture for each test, so each one starts with an empty form.
  TForm* form = NewForm<TTestForm>(Application);
};

// Compares all four bounds at once; the output operator below makes a failure read like (0,40
// 300x30).
struct Box {
  int left, top, width, height;
  bool operator==(const Box&) const = default;
};
Box BoxOf(const TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.left << "," << b.top << " " << b.width << "x" << b.height << ")";
}

}  // namespace

// Of 200 in height, the top panels take 40 and 30 and the bottom one 27, so the client panel
// starts at 70 and gets 103. At 250 the bottom panel moves to 223 and the client panel grows to
// 153.
TEST_F(AlignTest, TopBottomAndClientShareTheClientArea) {
  form->SetClientWidth(300);
  form->SetClientHeight(200);
  auto* top1 = Panel(form, alTop, 0, 40);
  auto* top2 = Panel(form, alTop, 40, 30);
  auto* bottom = Panel(form, alBottom, 150, 27);
  auto* client = Panel(form, alClient, 0, 10);
  auto* loose = Panel(form, alNone, 5, 10);
  EXPECT_EQ(BoxOf(top1), (Box{0, 0, 300, 40}));
  EXPECT_EQ(BoxOf(top2), (Box{0, 40, 300, 30}));
  EXPECT_EQ(BoxOf(bottom), (Box{0, 173, 300, 27}));
  EXPECT_EQ(BoxOf(client), (Box{0, 70, 300, 103}));
  EXPECT_EQ(BoxOf(loose), (Box{0, 5, 50, 10}));

  form->SetClientHeight(250);  // the client panel takes what the others leave
  EXPECT_EQ(BoxOf(bottom), (Box{0, 223, 300, 27}));
  EXPECT_EQ(BoxOf(client), (Box{0, 70, 300, 153}));
}

// With heights 50, 30 and 20, hiding a moves b to 0, c to 30 and the client panel to 50. Showing
// it must push b back to 50, not put a below the others.
TEST_F(AlignTest, AHiddenSiblingComesBackInItsPlace) {
  form->SetClientWidth(200);
  form->SetClientHeight(300);
  auto* a = Panel(form, alTop, 0, 50);
  auto* b = Panel(form, alTop, 50, 30);
  auto* c = Panel(form, alTop, 80, 20);
  auto* client = Panel(form, alClient, 0, 0);
  struct Step {
    const char* what;
    TPanel* panel;
    bool show;
    int aTop, bTop, cTop, clientTop;
  };
  const Step steps[] = {
      {"hide a", a, false, 0, 0, 30, 50},
      {"show a", a, true, 0, 50, 80, 100},
      {"hide b", b, false, 0, 50, 50, 70},
      {"show b", b, true, 0, 50, 80, 100},
      {"hide c", c, false, 0, 50, 80, 80},
      {"show c", c, true, 0, 50, 80, 100},
  };
  for (const Step& s : steps) {
    s.panel->SetVisible(s.show);
    // The top of a hidden panel is not checked, so its number in the table has no effect.
    if (a->Visible()) {
      EXPECT_EQ(a->Top(), s.aTop) << s.what;
    }
    if (b->Visible()) {
      EXPECT_EQ(b->Top(), s.bTop) << s.what;
    }
    if (c->Visible()) {
      EXPECT_EQ(c->Top(), s.cTop) << s.what;
    }
    EXPECT_EQ(client->Top(), s.clientTop) << s.what;
    EXPECT_EQ(client->Top() + client->Height(), 300) << s.what;
  }
}

TEST_F(AlignTest, PanelBevelsNarrowTheAreaOfAlignedChildren) {
  auto* outer = Panel(form, alNone, 0, 100);
  outer->SetBounds(0, 0, 143, 97);
  outer->SetBevelInner(bvRaised);
  outer->SetBevelOuter(bvLowered);
  outer->SetBorderWidth(2);
  auto* inner = Panel(outer, alClient, 0, 0);
  // Two bevels of 1 and a border of 2 take 4 from each side: 143 - 8 = 135 and 97 - 8 = 89.
  // Without the inner bevel it is 3 a side.
  EXPECT_EQ(BoxOf(inner), (Box{4, 4, 135, 89}));
  outer->SetBevelInner(bvNone);
  EXPECT_EQ(BoxOf(inner), (Box{3, 3, 137, 91}));
}

TEST_F(AlignTest, ChangingAlignmentReflowsAndNoneKeepsTheBounds) {
  form->SetClientWidth(200);
  form->SetClientHeight(300);
  auto* area = Panel(form, alTop, 0, 120);
  auto* checks = Panel(form, alClient, 0, 50);
  checks->SetVisible(false);
  area->SetAlign(alClient);
  // The hidden client panel takes no room, so area fills the whole form.
  EXPECT_EQ(BoxOf(area), (Box{0, 0, 200, 300}));
  area->SetAlign(alTop);
  // Filling the form made area 300 high, and going back to alTop needs its height set again to
  // leave 180 for checks.
  area->SetHeight(120);
  checks->SetVisible(true);
  EXPECT_EQ(BoxOf(checks), (Box{0, 120, 200, 180}));
  checks->SetAlign(alNone);
  checks->SetVisible(false);
  EXPECT_EQ(BoxOf(checks), (Box{0, 120, 200, 180}));
}
