// Copying the controls of a strip: the class rows, the properties and handlers they carry, the
// walk over nested containers, the callback, and the error for a class without a row.
#include <typeinfo>
#include <vector>

#include "forms/comctrls.h"
#include "forms/sysutils.h"
#include "manager/controls/Class_b.h"
#include "manager/controls/Formutil.h"
#include "manager/controls/audioctl32.h"
#include "manager/tests/formutil_fixture.h"
#include "platform/user/user.h"

namespace {

// dynamic_cast also accepts descendants, so the first match decides and a TExtCheckBox reads as
// CheckBox. Where the exact class matters, the tests compare typeid instead.
std::string KindName(const TControl* c) {
  if (dynamic_cast<const TSlider*>(c)) return "Slider";
  if (dynamic_cast<const TLevelMeter*>(c)) return "LevelMeter";
  if (dynamic_cast<const TBarGraph*>(c)) return "BarGraph";
  if (dynamic_cast<const TPanel*>(c)) return "Panel";
  if (dynamic_cast<const TGroupBox*>(c)) return "GroupBox";
  if (dynamic_cast<const TLabel*>(c)) return "Label";
  if (dynamic_cast<const TCheckBox*>(c)) return "CheckBox";
  if (dynamic_cast<const TRadioButton*>(c)) return "RadioButton";
  if (dynamic_cast<const TBevel*>(c)) return "Bevel";
  return "?";
}

// "name:Kind(left,top)" per child, containers with their children in brackets.
std::string Describe(const TWinControl* parent) {
  std::string text;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    const TControl* c = parent->Controls(i);
    if (!text.empty()) text += " ";
    text += c->Name() + ":" + KindName(c) + "(" + std::to_string(c->Left()) + "," +
            std::to_string(c->Top()) + ")";
    auto* container = dynamic_cast<const TWinControl*>(c);
    // A bar graph's lamps are its own making.
    if (container && container->ControlCount() > 0 && !dynamic_cast<const TBarGraph*>(c)) {
      // Positions are relative to the direct parent, so a nested control shows the same numbers
      // wherever its container was moved.
      text += "[" + Describe(container) + "]";
    }
  }
  return text;
}

// What the test's callback does with each copy it is handed: give it a name, or set the reference
// to null so that the copy is dropped.
enum class Callback { None, NameCopies, DropCheckBoxes, DropPanels };

// One run of CloneComponents on a freshly built strip. With intoItself the strip is also the
// destination, so expected lists the originals first and the copies after them.
struct CloneCase {
  const char* what;
  std::function<void(TBuiltForm*, TPanel* strip)> build;
  bool intoItself;
  // The offset added to the copies of the strip's direct children; controls deeper down keep their
  // position.
  int x;
  int y;
  int passes;  // the callback takes part in the first pass only
  Callback callback;
  const char* expected;  // the destination afterwards
  // Counts dropped copies too, since the callback has to see a copy before it can reject it.
  int callbackCalls;
};

void StripAB(TBuiltForm* f, TPanel* strip) {
  f->Add<TLabel>(strip, "lbA", 8, 8);
  f->Add<TCheckBox>(strip, "chkB", 8, 30);
}

// lbAfter follows the nested panel to show that the walk returns to the outer level. The unnamed
// label inside shows that the rule about names holds at depth as well.
void NestedThenLabel(TBuiltForm* f, TPanel* strip) {
  auto* inner = f->Add<TPanel>(strip, "pnIn", 8, 8, 100, 50);
  f->Add<TLabel>(inner, "lbIn", 2, 2);
  f->Add<TLabel>(inner, "", 2, 20);
  f->Add<TLabel>(strip, "lbAfter", 8, 100);
}

// In the second case the first pass copies lbA and chkB to 328 and the callback names them c1 and
// c2. The second pass then finds four named children and adds unnamed copies at 328 and, from c1
// and c2, at 648. Two callback calls in the first pass show that copies made during a pass are not
// walked in that same pass.
const CloneCase kCloneCases[] = {
    {"panel into itself, 320 to the right", StripAB, true, 320, 0, 1, Callback::None,
     "lbA:Label(8,8) chkB:CheckBox(8,30) :Label(328,8) :CheckBox(328,30)", 0},
    {"again: the walk also meets the copies the callback named", StripAB, true, 320, 0, 2,
     Callback::NameCopies,
     "lbA:Label(8,8) chkB:CheckBox(8,30) c1:Label(328,8) c2:CheckBox(328,30) :Label(328,8) "
     ":CheckBox(328,30) :Label(648,8) :CheckBox(648,30)",
     2},
    {"unnamed child neither copied nor looked into",
     [](TBuiltForm* f, TPanel* strip) {
       auto* unnamed = f->Add<TPanel>(strip, "", 10, 10, 100, 40);
       // The inner label has a name, so nothing but its parent's missing name can keep it out of
       // the result.
       f->Add<TLabel>(unnamed, "lbInner", 2, 2);
       f->Add<TLabel>(strip, "lbA", 8, 60);
     },
     false, 0, 0, 1, Callback::None, ":Label(8,60)", 0},
    {"label after a nested panel", NestedThenLabel, false, 0, 0, 1, Callback::None,
     ":Panel(8,8)[:Label(2,2)] :Label(8,100)", 0},
    {"callback drops a control", StripAB, false, 0, 0, 1, Callback::DropCheckBoxes,
     ":Label(8,8)", 2},
    {"callback drops a panel, whose children are then not copied", NestedThenLabel, false, 0, 0, 1,
     Callback::DropPanels, ":Label(8,100)", 2},
    {"group box is a container; y offset only at the top",
     [](TBuiltForm* f, TPanel* strip) {
       // With y at 40 the group box goes from 8 to 48 and the bevel from 80 to 120, while the
       // radio button inside stays at 16.
       auto* group = f->Add<TGroupBox>(strip, "grp", 8, 8, 100, 60);
       f->Add<TRadioButton>(group, "rb", 8, 16);
       f->Add<TBevel>(strip, "bv", 0, 80);
     },
     false, 0, 40, 1, Callback::None, ":GroupBox(8,48)[:RadioButton(8,16)] :Bevel(0,120)", 0},
    {"a fader's knob is left to the copied fader, even when named",
     [](TBuiltForm* f, TPanel* strip) {
       auto* fader = f->Add<TSlider>(strip, "fader", 20, 10, 4, 149);
       // Named on purpose: otherwise the rule that skips unnamed children could be what keeps the
       // knob from being copied twice.
       fader->Knob()->SetName("knob");
     },
     false, 0, 0, 1, Callback::None, ":Slider(20,10)", 0},
    {"a bar graph becomes a plain panel; a level meter stays one",
     [](TBuiltForm* f, TPanel* strip) {
       f->Add<TBarGraph>(strip, "bar", 4, 4, 18, 164);
       f->Add<TLevelMeter>(strip, "meter", 30, 4, 18, 164);
     },
     false, 0, 0, 1, Callback::None, ":Panel(4,4) :LevelMeter(30,4)", 0},
};

class CloneTest : public FormutilTest {
 protected:
  // The form with the strip (and a destination panel) built by build.
  void BuildStrip(const std::function<void(TBuiltForm*, TPanel*)>& build) {
    // Both panels are made before build runs and in the same design phase, so the destination is
    // as fully loaded as the strip.
    Build([&](TBuiltForm* f) {
      strip = f->Add<TPanel>(f, "pnStrip", 0, 0, 300, 200);
      dest = f->Add<TPanel>(f, "pnDest", 0, 200, 300, 200);
      build(f, strip);
    });
  }

  TPanel* strip = nullptr;
  TPanel* dest = nullptr;
};

// None gives an empty function, so CloneComponents also runs without a callback. The counter is
// kept by pointer and must outlive the returned function.
TCloneEvent MakeCallback(Callback kind, int* calls) {
  if (kind == Callback::None) return nullptr;
  return [kind, calls](TComponent*& copy) {
    // Raised before the switch, so names start at c1 and a dropped copy is counted as well.
    ++*calls;
    switch (kind) {
      case Callback::NameCopies: copy->SetName("c" + std::to_string(*calls)); break;
      case Callback::DropCheckBoxes:
        // A null reference tells CloneComponents to leave this copy out. For StripAB that leaves
        // one label after two calls.
        if (dynamic_cast<TCheckBox*>(copy)) copy = nullptr;
        break;
      case Callback::DropPanels:
        // Dropping pnIn ends the walk below it: lbIn never reaches the callback, so
        // NestedThenLabel gives two calls, one for the panel and one for lbAfter.
        if (dynamic_cast<TPanel*>(copy)) copy = nullptr;
        break;
      case Callback::None: break;
    }
  };
}

TEST_F(CloneTest, WalksChildrenAsTheCasesSay) {
  for (const CloneCase& c : kCloneCases) {
    SCOPED_TRACE(c.what);
    BuildStrip(c.build);
    TPanel* target = c.intoItself ? strip : dest;
    int calls = 0;
    for (int pass = 0; pass < c.passes; ++pass) {
      CloneComponents(strip, target, c.x, c.y,
                      MakeCallback(pass == 0 ? c.callback : Callback::None, &calls));
    }
    EXPECT_EQ(Describe(target), c.expected);
    EXPECT_EQ(calls, c.callbackCalls);
    form->Free();
    // Cleared because TearDown frees whatever form still points to, and this one is gone already.
    form = nullptr;
  }
}

// A source class and the class its copy must have. The two can differ: a TExtLabel becomes a plain
// TLabel, while a TExtSpeedButton stays what it is.
struct RowCase {
  std::function<TControl*(TBuiltForm*, TPanel*, const std::string&)> make;
  const std::type_info& copied;
};

// Gives every class the same signature, so the table can hold one maker per row.
template <class T>
TControl* MakeOne(TBuiltForm* f, TPanel* strip, const std::string& name) {
  return f->Add<T>(strip, name, 0, 0, 40, 40);
}

TEST_F(CloneTest, EachRowMakesItsClassOwnedByTheWindowUnnamedAndMoved) {
  const std::vector<RowCase> rows = {
      {MakeOne<TExtLabel>, typeid(TLabel)},
      {MakeOne<TExtButton>, typeid(TButton)},
      {MakeOne<TExtSpeedButton>, typeid(TExtSpeedButton)},
      {MakeOne<TSpeedButton>, typeid(TSpeedButton)},
      {MakeOne<TExtCheckBox>, typeid(TCheckBox)},
      {MakeOne<TExtRadioButton>, typeid(TExtRadioButton)},
      {MakeOne<TRadioButton>, typeid(TRadioButton)},
      {MakeOne<TSlider>, typeid(TSlider)},
      {MakeOne<TLevelMeter>, typeid(TLevelMeter)},
      {MakeOne<TBarGraph>, typeid(TPanel)},
      {MakeOne<TExtGroupBox>, typeid(TGroupBox)},
      {MakeOne<TBevel>, typeid(TBevel)},
  };
  std::vector<TControl*> sources;
  BuildStrip([&](TBuiltForm* f, TPanel* s) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      TControl* c = rows[i].make(f, s, "src" + std::to_string(i));
      // Each source gets its own place, so a copy taken from the wrong row is noticed. The fader
      // in row 7 is put at 70,7 and its copy is expected at 75,14.
      c->SetBounds(static_cast<int>(i) * 10, static_cast<int>(i), 4, 150);
      // Starts at -1, so a negative tag and a zero tag are covered as well as positive ones.
      c->SetTag(static_cast<int>(i) - 1);
      sources.push_back(c);
    }
  });
  CloneComponents(strip, dest, 5, 7);
  // At least as many, since a copy may bring controls of its own. The copies themselves must come
  // first, in row order, because index i is compared with row i.
  ASSERT_GE(dest->ControlCount(), static_cast<int>(rows.size()));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].copied.name());
    TControl* copy = dest->Controls(static_cast<int>(i));
    // typeid compares the exact class; a dynamic_cast would also let a descendant of the expected
    // class pass.
    EXPECT_EQ(typeid(*copy), rows[i].copied);
    // The window owns the copy although dest is its parent, so the copy is freed with the window.
    EXPECT_EQ(copy->Owner(), form);
    EXPECT_EQ(copy->Name(), "");
    EXPECT_EQ(copy->Left(), sources[i]->Left() + 5);
    EXPECT_EQ(copy->Top(), sources[i]->Top() + 7);
    // Compared with the source as it is now, not with the 4 by 150 asked for, in case a control
    // adjusts its own bounds.
    EXPECT_EQ(copy->Height(), sources[i]->Height());
    EXPECT_EQ(copy->Width(), sources[i]->Width());
    EXPECT_EQ(copy->Tag(), sources[i]->Tag());
  }
}

TEST_F(CloneTest, CopiesPropertiesAndHandlersWithoutFiringAnything) {
  std::vector<std::string> fired;
  // Each handler logs its own label, so the order and number of calls can be compared as one list.
  // The lambdas refer to fired, which therefore has to outlive the controls' use of them.
  auto record = [&fired](const char* what) {
    return [&fired, what](TObject*) { fired.push_back(what); };
  };
  TExtCheckBox* chk = nullptr;
  TExtSpeedButton* sb = nullptr;
  TExtRadioButton* rb = nullptr;
  TSlider* fader = nullptr;
  TLevelMeter* meter = nullptr;
  BuildStrip([&](TBuiltForm* f, TPanel* s) {
    chk = f->Add<TExtCheckBox>(s, "chk", 8, 8);
    chk->SetCaptionGerman(" Spitze");
    chk->SetCaptionEnglish(" Peak");
    chk->SetChecked(true);
    chk->SetShowHint(true);
    chk->SetHint("Spitzenanzeige");
    // Switched off so that the copy coming out enabled proves the property is left behind; with an
    // enabled source the check would say nothing.
    chk->SetEnabled(false);
    chk->OnClick = record("chk click");
    sb = f->Add<TExtSpeedButton>(s, "sb", 8, 30);
    sb->SetGroupIndex(2);
    sb->SetAllowAllUp(true);
    sb->SetDown(true);
    sb->SetFlat(true);
    sb->SetMargin(3);
    sb->SetSpacing(7);
    sb->SetLayout(blGlyphTop);
    sb->OnClick = record("sb click");
    sb->OnDown = record("sb down");
    rb = f->Add<TExtRadioButton>(s, "rb", 8, 60);
    rb->SetChecked(true);
    rb->OnClick = record("rb click");
    fader = f->Add<TSlider>(s, "fader", 100, 8, 4, 149);
    // The range comes before the position, because the fader clamps a position to its limits and
    // 150 has to fit when it is set.
    fader->SetMax(200);
    fader->SetMin(20);
    fader->SetBtnHeight(20);
    fader->SetBtnWidth(30);
    fader->SetMoveRestriction(6);
    fader->SetNumber(3);
    fader->SetPosition(150);
    fader->OnChange = record("fader change");
    meter = f->Add<TLevelMeter>(s, "meter", 150, 8, 18, 164);
    meter->SetNumLumisOrange(4);
    meter->SetNumLumisRed(3);
    meter->SetLumiHeight(4);
    meter->SetTimerInterval(25);
    meter->SetLevelMax(1000);
    meter->LevelMaxHold = 500;
    meter->SetLevel(800);
    f->Add<TPanel>(s, "pair", 200, 8, 40, 40)->SetDrawnByParent(true);
  });
  fired.clear();  // the source fader's set-up at the end of the design phase
  CloneComponents(strip, dest, 0, 0);
  // Checked, Down and Position were all copied by now, and setting them the ordinary way can run
  // handlers. front() is evaluated only on failure, so an empty list is not read.
  EXPECT_TRUE(fired.empty()) << fired.front();

  auto* chkCopy = dynamic_cast<TCheckBox*>(dest->Controls(0));
  auto* sbCopy = dynamic_cast<TExtSpeedButton*>(dest->Controls(1));
  auto* rbCopy = dynamic_cast<TExtRadioButton*>(dest->Controls(2));
  auto* faderCopy = dynamic_cast<TSlider*>(dest->Controls(3));
  auto* meterCopy = dynamic_cast<TLevelMeter*>(dest->Controls(4));
  // Stops here if a class is wrong or a copy is missing, because the checks below dereference all
  // five pointers.
  ASSERT_TRUE(chkCopy && sbCopy && rbCopy && faderCopy && meterCopy);
  // The copy is a plain TCheckBox, which gets the one caption that was showing, here the German
  // one, and not the pair of texts.
  EXPECT_EQ(chkCopy->Caption(), " Spitze");
  EXPECT_TRUE(chkCopy->Checked());
  EXPECT_TRUE(chkCopy->ShowHint());
  EXPECT_EQ(chkCopy->Hint(), "Spitzenanzeige");
  EXPECT_TRUE(chkCopy->Enabled()) << "Enabled is not copied";
  EXPECT_TRUE(sbCopy->Down());
  EXPECT_EQ(sbCopy->GroupIndex(), 2);
  EXPECT_TRUE(sbCopy->AllowAllUp());
  EXPECT_TRUE(sbCopy->Flat());
  EXPECT_EQ(sbCopy->Margin(), 3);
  EXPECT_EQ(sbCopy->Spacing(), 7);
  EXPECT_EQ(sbCopy->Layout(), blGlyphTop);
  EXPECT_TRUE(rbCopy->Checked());
  EXPECT_EQ(faderCopy->Max(), 200);
  EXPECT_EQ(faderCopy->Min(), 20);
  EXPECT_EQ(faderCopy->Position(), 150);
  EXPECT_EQ(faderCopy->BtnHeight(), 20);
  EXPECT_EQ(faderCopy->BtnWidth(), 30);
  EXPECT_EQ(faderCopy->MoveRestriction(), 6);
  EXPECT_EQ(faderCopy->Number(), 3);
  EXPECT_EQ(meterCopy->NumLumisOrange(), 4);
  EXPECT_EQ(meterCopy->NumLumisRed(), 3);
  EXPECT_EQ(meterCopy->LumiHeight(), 4);
  EXPECT_EQ(meterCopy->TimerInterval(), 25);
  EXPECT_EQ(meterCopy->LevelMax(), 1000);
  EXPECT_EQ(meterCopy->LevelMaxHold, 500);
  EXPECT_EQ(meterCopy->Level(), 800);
  auto* pairCopy = dynamic_cast<TPanel*>(dest->Controls(5));
  ASSERT_NE(pairCopy, nullptr);
  EXPECT_TRUE(pairCopy->DrawnByParent()) << "a copied meter pair would get a window of its own";

  // The copies call the same handlers, with themselves as sender.
  chkCopy->SetChecked(false);
  sbCopy->SetDown(false);
  sbCopy->SetDown(true);
  faderCopy->SetPosition(40);
  // The two SetDown calls leave a single "sb down" and no "sb click", while the check box runs its
  // click handler when its state is set from code.
  EXPECT_EQ(fired, (std::vector<std::string>{"chk click", "sb down", "fader change"}));
}

TEST_F(CloneTest, VisibleIsCopiedOnlyForPlainSpeedButtons) {
  BuildStrip([](TBuiltForm* f, TPanel* s) {
    // All three sources are hidden, but just the TSpeedButton's copy stays so. The
    // TExtSpeedButton's copy is visible, so the rule does not extend to the other speed button
    // class.
    f->Add<TSpeedButton>(s, "sb", 8, 8)->SetVisible(false);
    f->Add<TExtSpeedButton>(s, "esb", 8, 30)->SetVisible(false);
    f->Add<TCheckBox>(s, "chk", 8, 60)->SetVisible(false);
  });
  CloneComponents(strip, dest, 0, 0);
  ASSERT_EQ(dest->ControlCount(), 3);
  EXPECT_FALSE(dest->Controls(0)->Visible());
  EXPECT_TRUE(dest->Controls(1)->Visible());
  EXPECT_TRUE(dest->Controls(2)->Visible());
}

TEST_F(CloneTest, ClassWithoutRowRaisesTheComponentErrorAndInsertsNothing) {
  // In both cases something copyable comes before the unsupported control, a label or the
  // enclosing panel, so there is always a finished copy to clean up.
  struct ErrorCase {
    const char* what;
    std::function<void(TBuiltForm*, TPanel*)> build;
    const char* message;
  };
  const ErrorCase cases[] = {
      {"shape after a label",
       [](TBuiltForm* f, TPanel* s) {
         f->Add<TLabel>(s, "lbA", 8, 8);
         f->Add<TShape>(s, "shpLamp", 8, 30);
       },
       "CloneComponents: Komponentenklasse von shpLamp nicht implementiert."},
      {"combo box inside a nested panel",
       [](TBuiltForm* f, TPanel* s) {
         auto* inner = f->Add<TPanel>(s, "pnIn", 8, 8, 100, 50);
         f->Add<TComboBox>(inner, "cmbSource", 2, 2);
       },
       "CloneComponents: Komponentenklasse von cmbSource nicht implementiert."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    BuildStrip(c.build);
    // The window owns the copies, so an equal count after the error shows that none was left
    // behind, not even one without a parent.
    const int owned = form->ComponentCount();
    try {
      CloneComponents(strip, dest, 0, 0);
      // Reached when nothing was thrown. An exception of another class is not caught below and
      // fails the test by itself.
      ADD_FAILURE() << "no error";
    } catch (const EComponentError& e) {
      // The message names the control that has no row, also when it sits inside a nested panel.
      EXPECT_STREQ(e.what(), c.message);
    }
    // Zero although a copy was already made: copies enter the destination after the whole strip
    // has been walked without an error.
    EXPECT_EQ(dest->ControlCount(), 0);
    EXPECT_EQ(form->ComponentCount(), owned) << "the copies made before the error are gone";
    form->Free();
    form = nullptr;
  }
}

TEST_F(CloneTest, HandlesPendingMessagesBeforeEachChildAndInsertsAtTheEnd) {
  constexpr UINT kPing = WM_USER + 77;
  std::vector<std::string> seen;
  BuildStrip(StripAB);
  form->SetMessageHandler(kPing, [&](TMessage& m) {
    seen.push_back("message " + std::to_string(m.WParam) + ", destination has " +
                   std::to_string(dest->ControlCount()));
  });
  int calls = 0;
  CloneComponents(strip, dest, 0, 0, [&](TComponent*&) {
    seen.push_back("copy " + std::to_string(++calls));
    // Posted, not sent: the message waits in the queue until CloneComponents handles pending
    // messages, and its WParam tells which copy it belongs to.
    PostMessageA(form->Handle(), kPing, calls, 0);
  });
  // Message 1 finds the destination empty although the first copy exists, so making a copy and
  // inserting it are separate steps. Message 2 is handled when one of the two copies is in, so
  // messages are also handled between insertions.
  EXPECT_EQ(seen, (std::vector<std::string>{"copy 1", "message 1, destination has 0", "copy 2",
                                            "message 2, destination has 1"}));
  EXPECT_EQ(dest->ControlCount(), 2);
}

}  // namespace
