// The system-menu extras: the order of the check-box entries, the fixed entries with their
// separators and check marks, bringing one entry up to date, and the command identifiers.
#include <set>
#include <vector>

#include "forms/stdctrls.h"
#include "manager/controls/Formutil.h"
#include "manager/tests/formutil_fixture.h"
#include "platform/user/messages.h"

namespace {

// One check box to build. Its place in a list is its creation order, which the order tests keep
// apart from its position on the panel.
struct Box {
  const char* caption;
  int left;
  int top;
  bool checked = false;
};

// Position of the first entry after the standard ones, which end with the close entry.
int FirstExtra(HMENU menu) {
  // Without a close entry the scan stops at the count and the result is one past it, so loops
  // starting there do nothing.
  int position = 0;
  while (position < GetMenuItemCount(menu) && GetMenuItemID(menu, position) != SC_CLOSE) ++position;
  return position + 1;
}

// The extras as lines: "-" for a separator, "[x] text" or "[ ] text" for an entry.
std::vector<std::string> MenuLines(HMENU menu) {
  std::vector<std::string> lines;
  for (int i = FirstExtra(menu); i < GetMenuItemCount(menu); ++i) {
    const UINT state = GetMenuState(menu, i, MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      lines.push_back("-");
    } else {
      // The caption follows the mark directly, so a blank in the output comes from the caption
      // itself: " Regler" reads "[x] Regler", while "A" reads "[ ]A".
      lines.push_back(std::string(state & MF_CHECKED ? "[x]" : "[ ]") +
                      GetMenuString(menu, i, MF_BYPOSITION));
    }
  }
  return lines;
}

class SysMenuTest : public FormutilTest {
 protected:
  // Overwrites checks and about, so a test that calls it in a loop has to free the form and the
  // About window between rounds.
  void BuildChecks(const std::vector<Box>& boxes) {
    Build([&](TBuiltForm* f) {
      f->SetCaption("Mixer");
      checks = f->Add<TPanel>(f, "pnChecks", 0, 0, 300, 80);
      int n = 0;
      for (const Box& b : boxes) {
        auto* box = f->Add<TCheckBox>(checks, "chk" + std::to_string(n++), b.left, b.top, 90);
        box->SetCaption(b.caption);
        box->SetChecked(b.checked);
      }
    });
    // Owned by Application and not by the form, so freeing the form does not take it along.
    about = NewForm<TTestForm>(Application);
  }
  void TearDown() override {
    // Tests that free the window themselves set the pointer to null, which keeps it from being
    // freed twice here.
    if (about) about->Free();
    FormutilTest::TearDown();
  }
  // The captions of the check-box entries: those between the first separator and the next.
  std::vector<std::string> BoxEntries(HMENU menu) {
    std::vector<std::string> lines = MenuLines(menu);
    std::vector<std::string> boxes;
    // Index 0 is the leading separator. The size check comes first, so a menu without extras gives
    // an empty list.
    for (std::size_t i = 1; i < lines.size() && lines[i] != "-"; ++i) boxes.push_back(lines[i]);
    return boxes;
  }

  TPanel* checks = nullptr;
  TForm* about = nullptr;
};

TEST_F(SysMenuTest, CheckBoxEntriesGoColumnByColumnFromTheLeft) {
  struct OrderCase {
    const char* what;
    std::vector<Box> boxes;
    std::vector<std::string> entries;
  };
  // Boxes are listed out of order on purpose: sorting by left and then top turns (104, 8), (8,
  // 28), (8, 8) into A, B, C. Where two share a place, the one created first keeps the entry. A
  // left of 32767 still gets one, 32768 does not.
  const std::vector<OrderCase> cases = {
      {"(8, 28) after (8, 8), before (104, 8)",
       {{"C", 104, 8}, {"B", 8, 28}, {"A", 8, 8}},
       {"[ ]A", "[ ]B", "[ ]C"}},
      {"a box at (0, 0) gets no entry", {{"zero", 0, 0}, {"A", 8, 8}}, {"[ ]A"}},
      {"two boxes at one place get one entry between them",
       {{"first", 8, 8}, {"second", 8, 8}, {"later", 8, 30}},
       {"[ ]first", "[ ]later"}},
      {"left of the panel's edge: no entry", {{"off", -8, 8}, {"top", 0, 5}}, {"[ ]top"}},
      {"keys compare unsigned up to the limit",
       {{"last", 32767, 8}, {"beyond", 32768, 0}, {"first", 1, 0}},
       {"[ ]first", "[ ]last"}},
      {"check marks follow the boxes", {{"on", 8, 8, true}, {"off", 8, 28}}, {"[x]on", "[ ]off"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    BuildChecks(c.boxes);
    EXPECT_EQ(BoxEntries(AddSystemMenuExtras(checks, about, false)), c.entries);
    // The form takes its panel and boxes with it, so each case starts with a fresh window and an
    // untouched system menu.
    form->Free();
    form = nullptr;
    about->Free();
    about = nullptr;
  }
}

TEST_F(SysMenuTest, FixedEntriesSeparatorsAndCommands) {
  for (bool extraSeparator : {false, true}) {
    SCOPED_TRACE(extraSeparator);
    BuildChecks({{" Regler", 8, 8, true}, {" Spitze", 8, 28}});
    // Hints on and panel hidden give the two fixed entries opposite marks, so a mix-up of their
    // states would show.
    form->SetShowHint(true);
    checks->SetVisible(false);
    const HMENU menu = AddSystemMenuExtras(checks, about, extraSeparator);
    // FALSE asks for the window's current menu and does not reset it, so this proves the extras
    // went into the menu the window really uses.
    ASSERT_EQ(menu, GetSystemMenu(form->Handle(), FALSE));
    std::vector<std::string> expected = {"-", "[x] Regler", "[ ] Spitze"};
    // The extra separator stands directly before the regular one, so two "-" lines follow each
    // other in that round.
    if (extraSeparator) expected.push_back("-");
    for (const char* line : {"-", "[ ] Fenstersteuerung anzeigen", "[x] Tips anzeigen", "-",
                             "[ ] Info..."}) {
      expected.push_back(line);
    }
    EXPECT_EQ(MenuLines(menu), expected);

    // Each entry names its object, once, below the system's commands.
    const std::vector<TComponent*> objects = {checks->Controls(0), checks->Controls(1), checks,
                                              form, about};
    std::set<UINT> commands;
    // The index o moves on only for real entries, and at() throws if the menu holds more of them
    // than there are objects.
    for (int i = FirstExtra(menu), o = 0; i < GetMenuItemCount(menu); ++i) {
      const UINT id = GetMenuItemID(menu, i);
      // An id of -1 marks a position without a command. Skipping it without advancing o keeps
      // entries and objects in step.
      if (id == static_cast<UINT>(-1)) continue;
      EXPECT_LT(id, SC_SYSTEM_FIRST);
      EXPECT_EQ(SystemMenuObject(id), objects.at(o++));
      commands.insert(id);
    }
    // Five distinct ids are needed, so both a shared id and a missing entry fail here.
    EXPECT_EQ(commands.size(), objects.size());
    form->Free();
    form = nullptr;
    about->Free();
    about = nullptr;
  }
}

TEST_F(SysMenuTest, LongCaptionsAreCutToTheEntryBuffer) {
  const std::string plain(300, 'x');
  // The ä takes two bytes in UTF-8, making 256 in all. A cut at 255 would leave half a character,
  // so the whole ä has to go and 254 bytes remain.
  const std::string umlauts = std::string(254, 'x') + "ä";  // the ä would straddle byte 255
  BuildChecks({{plain.c_str(), 8, 8}, {umlauts.c_str(), 8, 28}});
  const HMENU menu = AddSystemMenuExtras(checks, about, false);
  // This position holds the leading separator, hence the + 1 and + 2 for the two boxes.
  const UINT first = static_cast<UINT>(FirstExtra(menu));
  EXPECT_EQ(GetMenuString(menu, first + 1, MF_BYPOSITION), plain.substr(0, 255));
  EXPECT_EQ(GetMenuString(menu, first + 2, MF_BYPOSITION), umlauts.substr(0, 254));
}

TEST_F(SysMenuTest, UpdateBringsOneEntryUpToDate) {
  BuildChecks({{" Regler", 8, 8}});
  auto* box = static_cast<TCheckBox*>(checks->Controls(0));
  const HMENU menu = AddSystemMenuExtras(checks, about, false);

  box->SetCaption(" Fader");
  box->SetChecked(true);
  checks->SetVisible(false);
  form->SetShowHint(true);
  // Taken after the properties changed, so a call below that refreshed entries other than its own
  // would show as a difference.
  const std::vector<std::string> before = MenuLines(menu);
  for (TControl* control : {static_cast<TControl*>(nullptr), static_cast<TControl*>(about),
                            static_cast<TControl*>(form->Add<TLabel>(checks, "lb", 0, 0))}) {
    UpdateSystemMenuExtra(control);
  }
  EXPECT_EQ(MenuLines(menu), before) << "no entry of this window stands for those";

  // Each call brings over one object's state: the box its caption and mark, the panel its
  // visibility, the form its hint setting.
  UpdateSystemMenuExtra(box);
  UpdateSystemMenuExtra(checks);
  UpdateSystemMenuExtra(form);
  EXPECT_EQ(MenuLines(menu),
            (std::vector<std::string>{"-", "[x] Fader", "-", "[ ] Fenstersteuerung anzeigen",
                                      "[x] Tips anzeigen", "-", "[ ] Info..."}));
}

// A window shown again asks for its extras again: each is there once, up to date, and the
// About box's entry alone is not added twice either.
TEST_F(SysMenuTest, ExtrasAddedAgainAreThereOnceAndUpToDate) {
  BuildChecks({{" Regler", 8, 8}});
  auto* box = static_cast<TCheckBox*>(checks->Controls(0));
  const HMENU menu = AddSystemMenuExtras(checks, about, false);
  box->SetChecked(true);
  checks->SetVisible(false);
  form->SetShowHint(true);
  // The state changed since the first call, so this checks both that nothing is doubled and that
  // existing entries are refreshed.
  EXPECT_EQ(AddSystemMenuExtras(checks, about, false), menu);
  AddSystemMenuInfo(menu, about);
  EXPECT_EQ(MenuLines(menu),
            (std::vector<std::string>{"-", "[x] Regler", "-", "[ ] Fenstersteuerung anzeigen",
                                      "[x] Tips anzeigen", "-", "[ ] Info..."}));
}

TEST_F(SysMenuTest, CommandsAreStableUniqueAndForgottenWithTheirObject) {
  Build([](TBuiltForm*) {});
  std::vector<TComponent*> objects;
  std::set<UINT> commands;
  // 500 positive multiples of 16 reach at least 8000, so this also checks that many live objects
  // fit below the system's range.
  for (int i = 0; i < 500; ++i) {
    objects.push_back(new TComponent(form));
    const UINT id = SystemMenuCommand(objects.back());
    EXPECT_EQ(id % 16, 0u) << "the low four bits stay free for the system";
    EXPECT_GT(id, 0u);
    EXPECT_LT(id, SC_SYSTEM_FIRST);
    commands.insert(id);
  }
  EXPECT_EQ(commands.size(), objects.size());
  EXPECT_EQ(SystemMenuCommand(objects[7]), SystemMenuCommand(objects[7]));
  EXPECT_EQ(SystemMenuCommand(nullptr), 0u);

  // The id is fetched while the object still lives, as it serves as the key for the lookup after
  // the free.
  const UINT gone = SystemMenuCommand(objects[3]);
  objects[3]->Free();
  EXPECT_EQ(SystemMenuObject(gone), nullptr);
  // The low 32 bits match the id of a live object, so null can only come from looking at the full
  // value. Cutting it to 32 bits would find objects[4].
  EXPECT_EQ(SystemMenuObject(0x1'0000'0000ull + SystemMenuCommand(objects[4])), nullptr);
  // The new object may land at the freed one's address, and even then it must not inherit the old
  // id.
  EXPECT_NE(SystemMenuCommand(new TComponent(form)), gone) << "a fresh object gets a fresh id";
}

TEST_F(SysMenuTest, ChosenEntryReachesTheWindowAsItsObject) {
  BuildChecks({{" Regler", 8, 8}});
  const HMENU menu = AddSystemMenuExtras(checks, about, false);
  std::vector<TComponent*> chosen;
  form->SetMessageHandler(WM_SYSCOMMAND, [&](TMessage& m) {
    // The default handling runs first and sees every id. Without this call the Terminated check at
    // the end would prove nothing.
    form->DefaultHandler(m);
    chosen.push_back(SystemMenuObject(m.WParam));
  });
  // Entries are sent in menu order, so the order of chosen can be compared directly: box, panel,
  // form, About window.
  for (int i = FirstExtra(menu); i < GetMenuItemCount(menu); ++i) {
    const UINT id = GetMenuItemID(menu, i);
    if (id != static_cast<UINT>(-1)) form->Perform(WM_SYSCOMMAND, id, 0);
  }
  EXPECT_EQ(chosen, (std::vector<TComponent*>{checks->Controls(0), checks, form, about}));
  EXPECT_FALSE(Application->Terminated()) << "the default handling took no entry for its own";
}

}  // namespace
