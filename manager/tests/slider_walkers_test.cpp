/*
 * Checks which faders the slider walkers and the sync reach, on two panels of faders under one
 * owner. Ownership and parentage differ: the owner holds a, b and c, while the left panel holds
 * only a and b, so a walk that mixed up the two would give the wrong list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "manager/driverlink/SliderWalkers.h"

namespace {

// Two groups of faders on two panels, all owned by one form-like owner, with a label among them.
struct Faders {
  Faders() {
    left.SetParent(&window);
    right.SetParent(&window);
    a = Add(&left, 40);
    new TLabel(&owner);
    b = Add(&left, 50);
    c = Add(&right, 60);
    auto* label = new TLabel(&owner);
    // Parented after a and b, so it is the last control of left and gives the sibling test a start
    // that is no fader.
    label->SetParent(&left);
  }
  // Frees the faders and labels while the panels and the changed list still exist, since members
  // are destroyed after this body.
  ~Faders() { owner.DestroyComponents(); }
  TSlider* Add(TWinControl* parent, int position) {
    auto* fader = new TSlider(&owner);
    fader->SetParent(parent);
    fader->SetMax(200);
    fader->SetPosition(position);
    // Set after SetPosition, so changed stays empty until a test syncs.
    fader->OnChange = [this, fader](TObject*) { changed.push_back(fader); };
    return fader;
  }

  struct Owner : TComponent {
    Owner() : TComponent(nullptr) {}
    using TComponent::DestroyComponents;
  } owner;
  TPanel window{nullptr};
  TPanel left{nullptr}, right{nullptr};
  TSlider *a, *b, *c;
  std::vector<TSlider*> changed;
};

TEST(SliderWalkers, ForEachSliderVisitsTheOwnedFadersInOwnershipOrder) {
  Faders f;
  std::vector<TSlider*> seen;
  ForEachSlider(&f.owner, [&](TComponent* component, TSlider* fader) {
    EXPECT_EQ(component, &f.owner);
    seen.push_back(fader);
  });
  EXPECT_EQ(seen, (std::vector<TSlider*>{f.a, f.b, f.c}));
}

TEST(SliderWalkers, ForEachSiblingSliderVisitsTheFadersOfTheParent) {
  Faders f;
  int data = 0;
  for (TControl* start : std::vector<TControl*>{f.b, f.left.Controls(f.left.ControlCount() - 1)}) {
    std::vector<TSlider*> seen;
    ForEachSiblingSlider(start, &data, [&](TControl* control, void* d, TSlider* fader) {
      EXPECT_EQ(control, start);
      EXPECT_EQ(d, &data);
      seen.push_back(fader);
    });
    EXPECT_EQ(seen, (std::vector<TSlider*>{f.a, f.b}));
  }
}

TEST(SliderWalkers, SyncSetsTheSiblingsOfTheLeadingFader) {
  struct Case {
    const char* what;
    bool leadB;          // else no fader: the container's first leads
    int a, b, c;         // positions after the sync
  } cases[] = {{"b leads", true, 50, 50, 60}, {"first of the panel leads", false, 40, 40, 60}};
  for (const auto& c : cases) {
    Faders f;
    SyncSiblingSliders(c.leadB ? f.b : nullptr, &f.left);
    EXPECT_EQ(f.a->Position(), c.a) << c.what;
    EXPECT_EQ(f.b->Position(), c.b) << c.what;
    EXPECT_EQ(f.c->Position(), c.c) << c.what;
    // The leader is recorded too: with b leading, a goes from 40 to 50 and b keeps its 50.
    EXPECT_EQ(f.changed, (std::vector<TSlider*>{f.a, f.b})) << c.what;
  }
  Faders f;
  SyncSiblingSliders(nullptr, &f.window);  // no fader of its own: nothing changes
  EXPECT_TRUE(f.changed.empty());
}

}  // namespace
