// What assistive technology finds of a form, asked in this process as the accessibility bus
// asks: the tree with the controls drawn by their parent, roles, names, states and values, and
// the actions and values it may set, which take the path of the user's hand.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QWidget>
#include <string>
#include <vector>

#include "forms/buttons.h"
#include "forms/comctrls.h"
#include "forms/extctrls.h"
#include "forms/qt/qt_peer.h"
#include "forms/stdctrls.h"
#include "forms/tests/forms_fixture.h"

namespace {

// A control with a value of its own, as the mixers' faders have.
class TDial : public TPanel {
 public:
  using TPanel::TPanel;
  int position = 3;
  // Reports position 3 on a range of 0 to 10 with the text "3 dB"; the tests read the maximum and
  // the text back through the interface.
  bool AccessibleValue(TAccessibleValue& value) const override {
    value = {static_cast<double>(position), 0, 10, 1, std::to_string(position) + " dB", true};
    return true;
  }
  // Storing the position is enough, because AccessibleValue builds its text from it on each query:
  // after 8 it reads "8 dB".
  void SetAccessibleValue(double value) override { position = static_cast<int>(value); }
};

// What the tests compare of one accessible object. The defaulted equality covers all fields, so
// two lists match only with the same objects in the same order.
struct Seen {
  QAccessible::Role role;
  QString name;
  QString description;
  bool checked;
  bool operator==(const Seen&) const = default;
};

// Google Test finds this by argument lookup and uses it to print the objects when a comparison
// fails.
void PrintTo(const Seen& s, std::ostream* out) {
  *out << s.role << " '" << s.name.toStdString() << "' [" << s.description.toStdString() << "]"
       << (s.checked ? " checked" : "");
}

// Lists the tree depth first, each object before its children, and checks on the way that every
// child and its parent agree about each other. A null child ends just the current level, since
// ASSERT_TRUE returns from this call alone.
void Walk(QAccessibleInterface* object, std::vector<Seen>& seen) {
  for (int i = 0; i < object->childCount(); ++i) {
    QAccessibleInterface* child = object->child(i);
    ASSERT_TRUE(child);
    EXPECT_EQ(object->indexOfChild(child), i);
    EXPECT_EQ(child->parent(), object) << child->text(QAccessible::Name).toStdString();
    seen.push_back({child->role(), child->text(QAccessible::Name), child->text(QAccessible::Description),
                    child->state().checked != 0});
    Walk(child, seen);
  }
}

// Builds one form that covers the ways a control gets its name, role and value, and holds the
// interface of its window as the root for the tests' searches.
class AccessibleTest : public FormsTest {
 protected:
  void SetUp() override {
    form = NewForm<TTestForm>(Application);
    form->SetCaption("Mischer");
    strip = Add<TPanel>(form, 0, 0, 200, 100);
    strip->SetCaption("");
    lamps = Add<TPanel>(strip, 10, 10, 100, 60);
    lamps->SetCaption("");
    // From here on lamps is painted by strip, so the controls inside it appear on strip's widget.
    lamps->SetDrawnByParent(true);
    scale = Add<TLabel>(lamps, 2, 2, 30, 13);
    scale->SetCaption("-10");
    mute = Add<TSpeedButton>(lamps, 40, 20, 20, 16);
    mute->SetCaption("M");
    // A group of its own with all-up allowed lets this button stay down after a press, so it has a
    // checked state to report.
    mute->SetGroupIndex(1);
    mute->SetAllowAllUp(true);
    mute->SetHint("Stummschaltung Kanal 1 An/Aus");
    mute->OnClick = [this](TObject*) { ++muteClicks; };
    // A bevel is mere decoration, and the tree is expected to leave it out.
    decoration = Add<TBevel>(lamps, 0, 0, 100, 2);
    area = Add<TCheckBox>(form, 10, 110, 80, 17);
    area->SetCaption("&Fader");
    link = Add<TCheckBox>(form, 100, 110, 15, 17);
    link->SetCaption("");
    // With no caption, the hint has to serve as the name; the test expects it as the description
    // too.
    link->SetHint("Verbinde/Trenne Fader 1-2");
    volumeLabel = Add<TLabel>(form, 10, 140, 60, 13);
    volumeLabel->SetCaption("&Lautstärke");
    volume = Add<TTrackBar>(form, 80, 135, 100, 25);
    volume->OnChange = [this](TObject*) { ++volumeChanges; };
    // A track bar has no caption, so its expected name comes from the label that points to it.
    volumeLabel->SetFocusControl(volume);
    dial = Add<TDial>(form, 200, 10, 20, 80);
    dial->SetCaption("");
    dial->SetAccessibleName("Kanal 1");
    hidden = Add<TLabel>(form, 200, 120, 40, 13);
    hidden->SetCaption("-----");
    // This label has a caption, so its absence from the tree is due to the role alone.
    hidden->SetAccessibleRole(TAccessibleRole::Ignored);
    form->Show();
    Application->ProcessMessages();
    // Qt owns the interface, so the tests do not delete it. If the query fails, the fatal
    // assertion keeps the test body from running.
    root = QAccessible::queryAccessibleInterface(WidgetOf(form));
    ASSERT_TRUE(root);
  }
  template <class C>
  C* Add(TWinControl* parent, int left, int top, int width, int height) {
    // The form owns every control, however deep it is nested; the parent decides where it is
    // shown.
    auto* control = new C(form);
    control->SetBounds(left, top, width, height);
    control->SetParent(parent);
    return control;
  }

  // Searches depth first below the given object, or below the root, and returns the first match.
  // For "Lautstärke" that is the label, which stands before the track bar.
  QAccessibleInterface* Find(const QString& name, QAccessibleInterface* under = nullptr) {
    under = under ? under : root;
    for (int i = 0; i < under->childCount(); ++i) {
      QAccessibleInterface* child = under->child(i);
      if (child->text(QAccessible::Name) == name) return child;
      if (QAccessibleInterface* deeper = Find(name, child)) return deeper;
    }
    return nullptr;
  }

  TTestForm* form = nullptr;
  TPanel* strip = nullptr;
  TPanel* lamps = nullptr;
  TLabel* scale = nullptr;
  TSpeedButton* mute = nullptr;
  TBevel* decoration = nullptr;
  TCheckBox* area = nullptr;
  TCheckBox* link = nullptr;
  TLabel* volumeLabel = nullptr;
  TTrackBar* volume = nullptr;
  TDial* dial = nullptr;
  TLabel* hidden = nullptr;
  QAccessibleInterface* root = nullptr;
  // Counted in the event handlers, so the tests can tell a change that went through the control's
  // events from one that merely set a value.
  int muteClicks = 0;
  int volumeChanges = 0;
};

// Names come without the accelerator mark, so "&Fader" is read as "Fader". The slider and the dial
// give their value as description, "0" and "3 dB".
TEST_F(AccessibleTest, TheTreeHoldsEveryControlWithItsRoleNameAndDescription) {
  EXPECT_EQ(root->role(), QAccessible::Window);
  EXPECT_EQ(root->text(QAccessible::Name), "Mischer");
  std::vector<Seen> seen;
  Walk(root, seen);
  // Children in their order; the bevel and the ignored label are left out, the controls drawn
  // by their parent are there.
  const std::vector<Seen> expected = {
      {QAccessible::Pane, "", "", false},
      {QAccessible::Pane, "", "", false},
      {QAccessible::StaticText, "-10", "", false},
      {QAccessible::Button, "M", "Stummschaltung Kanal 1 An/Aus", false},
      {QAccessible::CheckBox, "Fader", "", false},
      {QAccessible::CheckBox, "Verbinde/Trenne Fader 1-2", "Verbinde/Trenne Fader 1-2", false},
      {QAccessible::StaticText, "Lautstärke", "", false},
      {QAccessible::Slider, "Lautstärke", "0", false},
      {QAccessible::Pane, "Kanal 1", "3 dB", false},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(AccessibleTest, AControlDrawnByItsParentHasItsPlaceOnTheScreenAndGoesWithIt) {
  QAccessibleInterface* button = Find("M");
  ASSERT_TRUE(button);
  const QPoint host = WidgetOf(strip)->mapToGlobal(QPoint(0, 0));
  // The offsets add up through both panels: lamps at 10,10 in strip and the button at 40,20 in
  // lamps give 50,30 on strip's widget.
  EXPECT_EQ(button->rect(), QRect(host + QPoint(10 + 40, 10 + 20), QSize(20, 16)));
  EXPECT_TRUE(button->state().checkable);
  // childAt looks among an object's children, so the button finds nothing at its own centre, while
  // its parent finds the button there.
  EXPECT_EQ(button->childAt(button->rect().center().x(), button->rect().center().y()), nullptr);
  EXPECT_EQ(Find("-10")->parent()->childAt(button->rect().center().x(), button->rect().center().y()), button);

  // The id is taken before the control is freed, because the interface pointer must not be used
  // afterwards. A lookup by id gives null once the interface is gone.
  const QAccessible::Id id = QAccessible::uniqueId(button);
  mute->Free();
  EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
}

TEST_F(AccessibleTest, ActionsAndValuesTakeThePathOfTheUsersHand) {
  QAccessibleInterface* button = Find("M");
  ASSERT_TRUE(button && button->actionInterface());
  EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
  button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  // The press runs after the caller has its answer.
  EXPECT_EQ(muteClicks, 0);
  // The queued press needs the event loop to run before its effects can be checked.
  Application->ProcessMessages();
  QCoreApplication::processEvents();
  EXPECT_EQ(muteClicks, 1);
  EXPECT_TRUE(mute->Down());
  EXPECT_TRUE(button->state().checked);

  QAccessibleInterface* box = Find("Fader");
  box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  QCoreApplication::processEvents();
  EXPECT_TRUE(area->Checked());
  EXPECT_TRUE(box->state().checked);

  // Searched by role, since Find would return the label of the same name.
  QAccessibleInterface* track = nullptr;
  for (int i = 0; i < root->childCount(); ++i) {
    if (root->child(i)->role() == QAccessible::Slider) track = root->child(i);
  }
  ASSERT_TRUE(track && track->valueInterface());
  track->valueInterface()->setCurrentValue(7);
  // Unlike the press, a new value takes effect within the call: no events are processed before
  // these checks, and OnChange has fired once.
  EXPECT_EQ(volume->Position(), 7);
  EXPECT_EQ(volumeChanges, 1);

  QAccessibleInterface* own = Find("Kanal 1");
  ASSERT_TRUE(own && own->valueInterface());
  EXPECT_EQ(own->valueInterface()->maximumValue().toInt(), 10);
  own->valueInterface()->setCurrentValue(8);
  EXPECT_EQ(dial->position, 8);
  EXPECT_EQ(own->text(QAccessible::Value), "8 dB");
  // A disabled control offers nothing to do.
  mute->SetEnabled(false);
  // The interface obtained at the start still follows the control, so disabling it shows here
  // without a new search.
  EXPECT_TRUE(button->actionInterface()->actionNames().isEmpty());
  EXPECT_TRUE(button->state().disabled);
}

// What a page control lists is what its style shows: the tabs or the buttons that stand for
// them, never both, and the active page alone.
class AccessiblePagesTest : public FormsTest, public ::testing::WithParamInterface<TTabStyle> {};

// Runs once for each tab style. Each sheet holds a check box named after it, which shows whose
// content is listed.
TEST_P(AccessiblePagesTest, APageControlListsOnlyWhatItsStyleShows) {
  auto* form = NewForm<TTestForm>(Application);
  auto* pages = new TPageControl(form);
  pages->SetBounds(0, 0, 200, 150);
  pages->SetParent(form);
  for (const char* caption : {"Audio", "Midi"}) {
    auto* sheet = new TTabSheet(form);
    sheet->SetCaption(caption);
    sheet->SetPageControl(pages);
    auto* box = new TCheckBox(form);
    box->SetCaption(std::string("Box ") + caption);
    box->SetParent(sheet);
  }
  // With the second page active, "Box Midi" must appear and "Box Audio" must not.
  pages->SetActivePageIndex(1);
  pages->SetTabStyle(GetParam());
  form->Show();
  Application->ProcessMessages();
  QAccessibleInterface* object = QAccessible::queryAccessibleInterface(WidgetOf(pages));
  ASSERT_TRUE(object);

  std::vector<Seen> seen;
  Walk(object, seen);
  // The buttons are checkable, and read as check boxes; the tab row's scroll arrows are left out
  // of the comparison.
  const bool buttons = GetParam() != tsTabs;
  const QAccessible::Role choice = buttons ? QAccessible::CheckBox : QAccessible::PageTab;
  std::vector<Seen> shown;
  for (const Seen& s : seen) {
    // The boxes on the pages pass this filter too, so a box of the inactive page would make the
    // comparison fail.
    if (s.role == QAccessible::PageTab || s.role == QAccessible::CheckBox) shown.push_back(s);
  }
  // With tsTabs both choices are page tabs and unchecked; with the two button styles they are
  // check boxes, and "Midi" is checked as the active page.
  const std::vector<Seen> expected = {{choice, "Audio", "", false},
                                      {choice, "Midi", "", buttons},
                                      {QAccessible::CheckBox, "Box Midi", "", false}};
  EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Styles, AccessiblePagesTest, ::testing::Values(tsTabs, tsButtons, tsFlatButtons));

}  // namespace
