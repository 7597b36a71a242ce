// Components: ownership, names, notification, destruction and the loading phase.
#include <gtest/gtest.h>

#include <clocale>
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

// Names are found without regard to the case of ASCII letters; the bytes of other characters are
// taken as they are, also where the program's locale gives them a case (a Latin-1 one folds the
// lead byte 0xC3 of a UTF-8 character into 0xE3, the lead byte of quite another).
TEST_F(ComponentTest, FindingANameFoldsOnlyAsciiLetters) {
  std::string locale = std::setlocale(LC_CTYPE, nullptr);
  for (const char* latin1 : {"de_DE.ISO-8859-1", "de_DE.iso88591", "en_US.ISO-8859-1"}) {
    if (std::setlocale(LC_CTYPE, latin1)) break;
  }
  TWitness owner(nullptr, "owner");
  auto* size = new TWitness(&owner, "Gr\xC3\xB6\xC3\x9F" "e");  // "Größe"
  auto* x = new TWitness(&owner, "x\xC3");
  const struct {
    const char* name;
    TComponent* found;
  } cases[] = {
      {"GR\xC3\xB6\xC3\x9F" "E", size},
      {"gr\xC3\xB6\xC3\x9F" "e", size},
      {"X\xC3", x},
      {"X\xE3", nullptr},
      {"gr\xC3\x96\xC3\x9F" "e", nullptr},  // "grÖße": not an ASCII letter
  };
  for (const auto& c : cases) EXPECT_EQ(owner.FindComponent(c.name), c.found) << c.name;
  std::setlocale(LC_CTYPE, locale.c_str());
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
