// Which writes and which user actions fire which events, on real widgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/buttons.h"
#include "forms/comctrls.h"
#include "forms/extctrls.h"
#include "forms/menus.h"
#include "forms/simulate.h"
#include "forms/stdctrls.h"
#include "forms/tests/forms_fixture.h"

namespace {

// Drives real widgets on one shown form with property writes and simulated mouse and key input,
// and compares what fires with an expected list. Add makes a named child whose click handler
// appends to the shared events list; the tests hook further handlers onto the same list or onto
// locals. A table row clears the list, acts, then compares state and events, so set-up noise and
// earlier rows don't count. Rows on one shared control build on the state the row before left, so
// their order matters. Choices from a menu can stay queued until Application->ProcessMessages
// runs, and the menu tests use that gap.
class EventsTest : public FormsTest {
 protected:
  void SetUp() override {
    form = NewForm<TTestForm>(Application);
    form->Show();
    // Whatever showing the form has queued is handled here, before a test body acts or starts
    // counting events.
    Application->ProcessMessages();
  }

  // The form owns the control even when its parent is a panel; the parent decides where it sits
  // and which siblings it groups with. The click handler is hooked up last, so naming, parenting
  // and placing can't log a click.
  template <class T>
  T* Add(TWinControl* parent, const std::string& name, int left = 8, int top = 8) {
    auto* c = new T(form);
    c->SetName(name);
    c->SetParent(parent);
    c->SetLeft(left);
    c->SetTop(top);
    // The name is captured by value: the parameter usually refers to a temporary string made from
    // a literal, which is gone once Add returns.
    c->OnClick = [this, name](TObject*) { events.push_back(name + ".click"); };
    return c;
  }

  TForm* form = nullptr;
  std::vector<std::string> events;
};

using Events = std::vector<std::string>;

}  // namespace

// The rows run on one box. Checking it twice fires once, as the second write finds it checked
// already. The gray row fires although Checked() stays false, because the state itself changed;
// the user's click then leads from gray to checked, and the next one to clear.
TEST_F(EventsTest, CheckBoxWritesFireClickOnlyWhenTheStateChanges) {
  auto* box = Add<TCheckBox>(form, "box");
  struct Case {
    const char* what;
    std::function<void()> act;
    // What Checked() reports, which is false for the gray state just as for the clear one.
    bool checked;
    Events fired;
  };
  const std::vector<Case> cases = {
      {"check", [&] { box->SetChecked(true); }, true, {"box.click"}},
      {"check again", [&] { box->SetChecked(true); }, true, {}},
      {"clear", [&] { box->SetChecked(false); }, false, {"box.click"}},
      {"grayed", [&] { box->SetState(cbGrayed); }, false, {"box.click"}},
      {"user click on grayed", [&] { SimulateClick(box, 6, 8); }, true, {"box.click"}},
      {"user click", [&] { SimulateClick(box, 6, 8); }, false, {"box.click"}},
  };
  for (const Case& c : cases) {
    events.clear();
    c.act();
    EXPECT_EQ(box->Checked(), c.checked) << c.what;
    EXPECT_EQ(events, c.fired) << c.what;
  }
}

// Two buttons share a panel and a third sits on the form, which shows that the parent bounds the
// group. The button that loses its check stays silent; only the one that gains it clicks.
TEST_F(EventsTest, RadioButtonsAreExclusiveAmongSiblingsAndClickWhenChecked) {
  auto* panel = Add<TPanel>(form, "panel", 0, 0);
  panel->SetBounds(0, 0, 200, 100);
  auto* a = Add<TRadioButton>(panel, "a", 8, 8);
  auto* b = Add<TRadioButton>(panel, "b", 8, 30);
  auto* other = Add<TRadioButton>(form, "other", 8, 120);  // another parent, another group
  // Its own click lands in the list too, but the first row clears that away.
  other->SetChecked(true);
  struct Case {
    const char* what;
    std::function<void()> act;
    bool a, b;
    Events fired;
  };
  // Traced: checking b clears a and logs b.click alone; writing b to false then leaves the group
  // with nothing checked and no event. A user's click on the button already checked changes
  // nothing and fires nothing.
  const std::vector<Case> cases = {
      {"check a", [&] { a->SetChecked(true); }, true, false, {"a.click"}},
      {"check b clears a silently", [&] { b->SetChecked(true); }, false, true, {"b.click"}},
      {"check b again", [&] { b->SetChecked(true); }, false, true, {}},
      {"clear b", [&] { b->SetChecked(false); }, false, false, {}},
      {"user clicks a", [&] { SimulateClick(a, 6, 8); }, true, false, {"a.click"}},
      {"user clicks a again", [&] { SimulateClick(a, 6, 8); }, true, false, {}},
  };
  for (const Case& c : cases) {
    events.clear();
    c.act();
    EXPECT_EQ(a->Checked(), c.a) << c.what;
    EXPECT_EQ(b->Checked(), c.b) << c.what;
    EXPECT_EQ(events, c.fired) << c.what;
  }
  EXPECT_TRUE(other->Checked());
}

// Every row gets a fresh pair of buttons, so these rows don't depend on each other. Clicks fire
// the event whether or not Down changes; writes to Down never do in these rows.
TEST_F(EventsTest, SpeedButtonsFollowGroupIndexAndAllUp) {
  struct Case {
    const char* what;
    int group;
    bool allowAllUp;
    bool startDown;
    bool click;  // else write Down := !startDown
    bool down;
    bool siblingDown;
    int clicks;
  };
  // Last row traced: the button starts down in group 1 with all-up allowed, Down is written false,
  // and both end up raised with no click. With all-up off, the same write leaves the button down.
  const std::vector<Case> cases = {
      {"group 0: click", 0, false, false, true, false, true, 1},
      {"group 0: write down", 0, false, false, false, false, true, 0},
      {"group: click presses, raises sibling", 1, false, false, true, true, false, 1},
      {"group: write down raises sibling", 1, false, false, false, true, false, 0},
      {"group, no all-up: click on down stays", 1, false, true, true, true, false, 1},
      {"group, no all-up: write up stays", 1, false, true, false, true, false, 0},
      {"group, all-up: click on down raises", 1, true, true, true, false, false, 1},
      {"group, all-up: write up raises", 1, true, true, false, false, false, 0},
  };
  for (const Case& c : cases) {
    auto* button = Add<TSpeedButton>(form, "button", 8, 8);
    auto* sibling = Add<TSpeedButton>(form, "sibling", 40, 8);
    for (TSpeedButton* b : {button, sibling}) {
      b->SetGroupIndex(c.group);
      b->SetAllowAllUp(c.allowAllUp);
    }
    // A button in group 0 doesn't stay down when written, so the sibling is pressed while in group
    // 1 and then moved back, keeping its Down. The button under test is in group 0 all the while
    // and stays untouched.
    if (c.group == 0) {
      sibling->SetGroupIndex(1);
      sibling->SetDown(true);  // a button of another group is left alone
      sibling->SetGroupIndex(0);
    } else {
      (c.startDown ? button : sibling)->SetDown(true);
    }
    events.clear();
    if (c.click)
      SimulateClick(button, 5, 5);
    else
      button->SetDown(!c.startDown);
    EXPECT_EQ(button->Down(), c.down) << c.what;
    EXPECT_EQ(sibling->Down(), c.siblingDown) << c.what;
    // Only the tested button's clicks are counted; an entry from the sibling would not show up
    // here.
    EXPECT_EQ(std::count(events.begin(), events.end(), "button.click"), c.clicks) << c.what;
    // Both go before the next row, which gives the same names to new buttons: names have to be
    // unique among the form's components.
    button->Free();
    sibling->Free();
  }
}

// Unlike the check box, the bar fires even when the value written is the one it has: two writes of
// 3 give two entries.
TEST_F(EventsTest, TrackBarFiresOnEveryPositionWrite) {
  auto* bar = Add<TTrackBar>(form, "bar");
  bar->SetMax(20);
  bar->SetPageSize(5);
  std::vector<int> seen;
  // Reading Position inside the handler shows that the value is already stored and clamped when
  // the event fires: 50 arrives as 20, -1 as 0.
  bar->OnChange = [&](TObject*) { seen.push_back(bar->Position()); };
  bar->SetPosition(3);
  bar->SetPosition(3);
  bar->SetPosition(50);   // clamped to Max
  bar->SetPosition(-1);   // clamped to Min
  EXPECT_EQ(seen, (std::vector<int>{3, 3, 20, 0}));
  seen.clear();
  bar->SetFocus();
  form->Activate();
  bar->SetFocus();
  SimulateKey(form, skPageDown);
  // The last write left the bar at 0, so one page of 5 leads to 5.
  EXPECT_EQ(seen, (std::vector<int>{5}));
}

// As the platform's track bar, in either orientation: left, up and PageUp towards the minimum,
// right, down and PageDown towards the maximum, Home and End to the ends.
TEST_F(EventsTest, TrackBarKeysMoveAsThePlatformsDo) {
  for (const TTrackBarOrientation orientation : {trHorizontal, trVertical}) {
    // Puts the orientation into a failure message, since the comparison below doesn't mention it.
    SCOPED_TRACE(orientation);
    auto* bar = Add<TTrackBar>(form, "bar");
    bar->SetOrientation(orientation);
    bar->SetMax(20);
    bar->SetPageSize(5);
    bar->SetPosition(10);
    form->Activate();
    bar->SetFocus();
    std::vector<int> seen;
    // From 10 with a page of 5 and a step of 1: PageUp 5, PageDown 10 and 15, up 14, left 13, down
    // 14, right 15, Home 0, End 20.
    for (const TSimKey key : {skPageUp, skPageDown, skPageDown, skUp, skLeft, skDown, skRight, skHome, skEnd}) {
      SimulateKey(form, key);
      seen.push_back(bar->Position());
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 10, 15, 14, 13, 14, 15, 0, 20}));
    bar->Free();
  }
}

// Writes by the program move index and text together but stay silent; only the key press counts as
// a choice.
TEST_F(EventsTest, DropDownListFiresChangeOnlyOnTheUsersChoice) {
  auto* list = Add<TComboBox>(form, "list");
  list->SetStyle(csDropDownList);
  for (const char* item : {"22050 Hz", "44100 Hz", "48000 Hz"}) list->Items()->Add(item);
  int changes = 0;
  list->OnChange = [&](TObject*) { ++changes; };
  list->SetItemIndex(1);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(list->Text(), "44100 Hz");
  form->Activate();
  list->SetFocus();
  // Moves the focused list from entry 1 to entry 2, the one change counted.
  SimulateKey(form, skDown);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list->ItemIndex(), 2);
  // Removing the chosen entry drops the index to -1 instead of moving to a neighbour, again
  // without a change event.
  list->Items()->Delete(2);
  EXPECT_EQ(list->ItemIndex(), -1);  // the chosen entry went away
  EXPECT_EQ(changes, 1);
}

TEST_F(EventsTest, PageControlFiresChangingAndChangeOnlyOnTheUsersChoice) {
  auto* pages = new TPageControl(form);
  pages->SetParent(form);
  pages->SetBounds(0, 0, 280, 150);
  auto* first = new TTabSheet(form);
  first->SetCaption("Audio");
  first->SetPageControl(pages);
  auto* second = new TTabSheet(form);
  second->SetCaption("Midi");
  second->SetPageControl(pages);
  bool allow = true;
  // The handler answers through the reference: false keeps the old page and OnChange is not
  // reached, true lets the switch go on. The test flips allow between clicks.
  pages->OnChanging = [&](TObject*, bool& allowChange) {
    events.push_back("changing");
    allowChange = allow;
  };
  pages->OnChange = [&](TObject*) { events.push_back("change"); };
  pages->SetActivePage(first);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(first->Visible());
  EXPECT_FALSE(second->Visible());

  for (TTabStyle style : {tsTabs, tsFlatButtons}) {
    pages->SetTabStyle(style);
    // The width decides what the click hits: 90 lies in the second 60-pixel tab (60 to 120), 180
    // in the second 124-pixel button (124 to 248).
    pages->SetTabWidth(style == tsTabs ? 60 : 124);
    // The pass before ended on the second page, so the first is put back; a program's write fires
    // neither event.
    pages->SetActivePage(first);
    events.clear();
    allow = false;
    SimulateClick(pages, style == tsTabs ? 90 : 180, 8);
    EXPECT_EQ(events, (Events{"changing"})) << style;
    EXPECT_EQ(pages->ActivePage(), first) << style;
    allow = true;
    events.clear();
    SimulateClick(pages, style == tsTabs ? 90 : 180, 8);
    EXPECT_EQ(events, (Events{"changing", "change"})) << style;
    EXPECT_EQ(pages->ActivePage(), second) << style;
    EXPECT_TRUE(WidgetVisible(second)) << style;
    EXPECT_FALSE(WidgetVisible(first)) << style;
  }
}

// A control's own Visible and Enabled stay as written while a parent is hidden or disabled;
// Showing and EnabledInTree take the parents into account. Turning the parent back on therefore
// needs no write to the child.
TEST_F(EventsTest, HidingAndDisablingAParentCascadeToItsChildren) {
  auto* panel = Add<TPanel>(form, "panel", 0, 0);
  auto* box = Add<TCheckBox>(panel, "box", 8, 8);
  Application->ProcessMessages();

  panel->Hide();
  EXPECT_TRUE(box->Visible());  // its own property stays
  EXPECT_FALSE(box->Showing());
  EXPECT_FALSE(WidgetVisible(box));
  panel->Show();
  EXPECT_TRUE(box->Showing());
  EXPECT_TRUE(WidgetVisible(box));

  panel->SetEnabled(false);
  EXPECT_TRUE(box->Enabled());
  EXPECT_FALSE(box->EnabledInTree());
  events.clear();
  SimulateClick(box, 6, 8);
  EXPECT_TRUE(events.empty());  // a disabled parent takes the input away
  EXPECT_FALSE(box->Checked());
  panel->SetEnabled(true);
  SimulateClick(box, 6, 8);
  EXPECT_EQ(events, (Events{"box.click"}));
}

TEST_F(EventsTest, TooltipsFollowTheFormsSwitchUnlessAControlHasItsOwn) {
  auto* inherits = Add<TCheckBox>(form, "inherits");
  inherits->SetHint("Zeige/Verdecke Bereich");
  auto* own = Add<TCheckBox>(form, "own", 8, 40);
  own->SetHint("Eigener Tipp");
  // Writing ShowHint on a control detaches it from the form's switch, for true here and for false
  // further down; later writes to the form no longer reach it.
  own->SetShowHint(true);
  form->SetShowHint(false);
  EXPECT_EQ(WidgetToolTip(inherits), "");
  EXPECT_EQ(WidgetToolTip(own), "Eigener Tipp");
  form->SetShowHint(true);
  EXPECT_EQ(WidgetToolTip(inherits), "Zeige/Verdecke Bereich");
  own->SetShowHint(false);
  form->SetShowHint(true);
  EXPECT_EQ(WidgetToolTip(own), "");
}

// Positions count from the control's own corner: the panel sits at 10,10, yet a click at 20,15 is
// reported as 20,15. The click comes after the button is released, and a single click gives no
// double click.
TEST_F(EventsTest, MouseEventsReachTheControlInOrder) {
  auto* panel = Add<TPanel>(form, "panel", 10, 10);
  panel->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
    events.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  panel->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); };
  panel->OnDblClick = [&](TObject*) { events.push_back("dblclick"); };
  SimulateClick(panel, 20, 15);
  EXPECT_EQ(events, (Events{"down 0 20,15", "up", "panel.click"}));
}

TEST_F(EventsTest, PopupMenuOfAControlOpensOnRightClickAndRunsTheChosenItem) {
  auto* panel = Add<TPanel>(form, "panel", 0, 0);
  auto* menu = new TPopupMenu(form);
  const char* captions[] = {"Open", "-", "Exit"};
  for (const char* caption : captions) {
    // The menu owns its items, so freeing the menu takes them along.
    auto* item = new TMenuItem(menu);
    item->SetCaption(caption);
    item->OnClick = [this, caption](TObject*) { events.push_back(std::string(caption) + ".click"); };
    menu->Items()->Add(item);
  }
  menu->Items()->Items(2)->SetChecked(true);
  panel->SetPopupMenu(menu);
  SimulateClick(panel, 20, 20, mbRight);
  EXPECT_TRUE(menu->IsOpen());
  EXPECT_EQ(OpenMenuEntries(), "Open|-|Exit[x]");
  // Called without the second argument, the choice has run by the time this returns; with false,
  // as in the tests below, it stays queued.
  ASSERT_TRUE(ChooseFromOpenMenu("Exit"));
  EXPECT_EQ(events, (Events{"Exit.click"}));
  menu->Free();  // the control forgets a menu that goes away
  EXPECT_EQ(panel->PopupMenu(), nullptr);
}

// The tray's "Open" shows a window whose show handler handles pending messages: the chosen
// item runs once the menu has handled the click, and it may free the menu.
TEST_F(EventsTest, AChosenItemRunsAfterTheMenuHasHandledTheClickAndMayFreeTheMenu) {
  auto* menu = new TPopupMenu(form);
  bool clickHandled = false;
  auto* open = new TMenuItem(menu);
  open->SetCaption("Open");
  open->OnClick = [&](TObject*) {
    events.push_back(clickHandled ? "Open after the click" : "Open inside the click");
    Application->ProcessMessages();
    // This runs inside the item's own handler, and the item goes with its menu. The message
    // handling around it gives anything still queued for the menu the chance to arrive.
    FreeAndNil(menu);
    Application->ProcessMessages();
  };
  menu->Items()->Add(open);
  menu->Popup(40, 40);
  ASSERT_TRUE(menu->IsOpen());
  ASSERT_TRUE(ChooseFromOpenMenu("Open", false));
  // Set after the choice has returned but before messages are handled, so the logged text tells
  // which of the two ran the item.
  clickHandled = true;
  EXPECT_TRUE(events.empty());
  Application->ProcessMessages();
  EXPECT_EQ(events, (Events{"Open after the click"}));
  EXPECT_EQ(menu, nullptr);
}

// The choice is queued while the menu still exists and looked at only after menu and item are
// gone; it must then vanish without calling the handler.
TEST_F(EventsTest, AChoiceWhoseMenuWasFreedBeforeItRunsIsDropped) {
  auto* menu = new TPopupMenu(form);
  auto* item = new TMenuItem(menu);
  item->SetCaption("Exit");
  item->OnClick = [&](TObject*) { events.push_back("Exit.click"); };
  menu->Items()->Add(item);
  menu->Popup(40, 40);
  ASSERT_TRUE(ChooseFromOpenMenu("Exit", false));
  menu->Free();
  Application->ProcessMessages();
  EXPECT_TRUE(events.empty());
}

TEST_F(EventsTest, AutoSizedLabelsFitTheirTextAndKeepTheirAnchoredEdge) {
  auto* left = Add<TLabel>(form, "left", 10, 10);
  left->SetCaption("Sound System");
  const int width = left->Width();
  EXPECT_GT(width, 40);
  EXPECT_EQ(left->Height(), 13);  // an 11-pixel font
  auto* right = Add<TLabel>(form, "right", 100, 40);
  right->SetAlignment(taRightJustify);
  right->SetCaption("ms");
  // Taken with the short text. The longer one then has to grow to the left, as a right-justified
  // label keeps this edge.
  const int rightEdge = right->Left() + right->Width();
  right->SetCaption("Sound System");
  EXPECT_EQ(right->Left() + right->Width(), rightEdge);
  EXPECT_EQ(right->Width(), width);
  auto* fixed = Add<TLabel>(form, "fixed", 6, 64);
  // With AutoSize off before the bounds are set, the caption can't shrink the label from its 257
  // pixels.
  fixed->SetAutoSize(false);
  fixed->SetBounds(6, 64, 257, 16);
  fixed->SetCaption("Version 4.04");
  EXPECT_EQ(fixed->Width(), 257);
}

TEST_F(EventsTest, FocusMovesFireExitThenEnter) {
  auto* a = Add<TCheckBox>(form, "a", 8, 8);
  auto* b = Add<TButton>(form, "b", 8, 40);
  for (TWinControl* c : {static_cast<TWinControl*>(a), static_cast<TWinControl*>(b)}) {
    const std::string name = c->Name();
    c->OnEnter = [this, name](TObject*) { events.push_back(name + ".enter"); };
    c->OnExit = [this, name](TObject*) { events.push_back(name + ".exit"); };
  }
  form->Activate();
  Application->ProcessMessages();
  a->SetFocus();
  // Drops what focusing the first control logged, so that only the move from a to b is compared.
  events.clear();
  b->SetFocus();
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(events, (Events{"a.exit", "b.enter"}));
}
