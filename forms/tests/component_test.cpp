// Components: ownership, names, notification, destruction and the loading phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/comctrls.h"
#include "forms/extctrls.h"
#include "forms/stdctrls.h"
#include "forms/sysutils.h"
#include "forms/tests/forms_fixture.h"

namespace {

std::vector<std::string>* journal = nullptr;

// Writes its name into the journal when it is loaded and when it goes.
class TWitness : public TComponent {
 public:
  TWitness(TComponent* owner, const std::string& name) : TComponent(owner) { SetName(name); }
  ~TWitness() override {
    if (journal) journal->push_back("gone " + Name());
  }
  TComponent* lastRemoved = nullptr;

 protected:
  void Loaded() override {
    if (journal) journal->push_back("loaded " + Name() + (Loading() ? " (still loading)" : ""));
  }
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove) lastRemoved = component;
  }
};

class ComponentTest : public FormsTest {
 protected:
  void SetUp() override { journal = &log; }
  void TearDown() override {
    journal = nullptr;
    FormsTest::TearDown();
  }
  std::vector<std::string> log;
};

}  // namespace

TEST_F(ComponentTest, OwnedComponentsKeepOrderAndGoWithTheirOwner) {
  auto* owner = new TWitness(nullptr, "owner");
  auto* a = new TWitness(owner, "a");
  new TWitness(owner, "b");
  auto* c = new TWitness(owner, "c");
  ASSERT_EQ(owner->ComponentCount(), 3);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(owner->Components(2), c);
  EXPECT_EQ(c->ComponentIndex(), 2);
  EXPECT_EQ(owner->FindComponent("B"), owner->Components(1));

  a->Free();
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->lastRemoved, a);

  log.clear();
  owner->Free();
  // The owner's own destructor runs first; then its components go, the last one first.
  EXPECT_EQ(log, (std::vector<std::string>{"gone owner", "gone c", "gone b"}));
}

TEST_F(ComponentTest, NamesAreUniqueAmongTheOwnersComponents) {
  TWitness owner(nullptr, "owner");
  new TWitness(&owner, "first");
  auto* second = new TWitness(&owner, "second");
  EXPECT_THROW(second->SetName("FIRST"), EComponentError);
  EXPECT_EQ(second->Name(), "second");
}

TEST_F(ComponentTest, FreeNotificationTellsTheOtherSide) {
  TWitness watcher(nullptr, "watcher");
  auto* watched = new TWitness(nullptr, "watched");
  watcher.FreeNotification(watched);
  watched->Free();
  EXPECT_EQ(watcher.lastRemoved, watched);
}

TEST_F(ComponentTest, LoadingEndsBeforeAnyComponentIsToldLoaded) {
  TWitness owner(nullptr, "owner");
  owner.BeginLoading();
  new TWitness(&owner, "x");
  new TWitness(&owner, "y");
  EXPECT_TRUE(owner.Components(1)->Loading());
  owner.EndLoading();
  EXPECT_EQ(log, (std::vector<std::string>{"loaded owner", "loaded x", "loaded y"}));
}

// A form's design values are set without events; OnCreate runs after Loaded.
class TDesignForm : public TForm {
 public:
  explicit TDesignForm(TComponent* owner) : TForm(owner) {
    box = new TCheckBox(this);
    box->SetParent(this);
    box->OnClick = [this](TObject*) { events.push_back("click"); };
    box->SetChecked(true);
    bar = new TTrackBar(this);
    bar->SetParent(this);
    bar->OnChange = [this](TObject*) { events.push_back("change"); };
    bar->SetPosition(5);
    OnCreate = [this](TObject*) { events.push_back(std::string("create loading=") + (box->Loading() ? "1" : "0")); };
  }
  TCheckBox* box;
  TTrackBar* bar;
  std::vector<std::string> events;
};

TEST_F(ComponentTest, DesignValuesFireNoEventsAndCreateComesAfterLoading) {
  auto* form = NewForm<TDesignForm>(Application);
  EXPECT_EQ(form->events, (std::vector<std::string>{"create loading=0"}));
  EXPECT_TRUE(form->box->Checked());
  EXPECT_EQ(form->bar->Position(), 5);
  ASSERT_NE(form->box->Peer(), nullptr);  // the widgets exist once loading is over
  form->box->SetChecked(false);
  EXPECT_EQ(form->events.back(), "click");
}

TEST_F(ComponentTest, ControlsGoWithTheirParentAndLeaveTheirOwner) {
  auto* form = NewForm<TTestForm>(Application);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* label = new TLabel(form);
  label->SetParent(panel);
  ASSERT_EQ(form->ComponentCount(), 2);
  panel->Free();
  EXPECT_EQ(form->ComponentCount(), 0);  // the label went with its parent
  EXPECT_EQ(form->ControlCount(), 0);
}
