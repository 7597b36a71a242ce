// Saving and restoring a window's placement and its marked controls in the registry: what is
// written (read back with tarnreg), how stored values read, the tag mask, and the window values.
#include <vector>

#include "forms/buttons.h"
#include "forms/comctrls.h"
#include "forms/inifiles/Registry.h"
#include "manager/controls/Class_b.h"
#include "manager/controls/Formutil.h"
#include "manager/controls/audioctl32.h"
#include "manager/tests/formutil_fixture.h"
#include "platform/user/user.h"
#include "testsupport/child.h"

namespace {

// The functions under test get this short name, while the tests open kKey, the full path below the
// current user's root. The last part of kKey has to stay equal to it.
constexpr char kKeyName[] = "Tarn 8 Midi";
constexpr char kKey[] = "software\\Veltra\\Tarn 8 Midi";
// Doubles as the window's caption, from which the section name is taken; BuildWindow sets it for
// that reason.
constexpr char kSection[] = "Tarn 8 Midi Analog Inputs";

class PlacementTest : public FormutilTest {
 protected:
  // A window with one marked control of every stored kind, in this ownership order, and one
  // unmarked check box. extra adds more in the design phase.
  void BuildWindow(const std::function<void(TBuiltForm*)>& extra = nullptr) {
    // The order of these calls is the order in which the components are saved and loaded. The
    // expected export and the test whose handler frees a later component both depend on it.
    Build([&](TBuiltForm* f) {
      f->SetCaption(kSection);
      chkPeak = Marked(f->Add<TExtCheckBox>(f, "chkPeak", 8, 8));
      chkOther = f->Add<TCheckBox>(f, "chkOther", 8, 30);
      pnChecks = Marked(f->Add<TPanel>(f, "pnChecks", 100, 8, 80, 40));
      edName = Marked(f->Add<TEdit>(f, "edName", 8, 60, 100, 21));
      edName->SetText("Kanal 1");
      pcPages = Marked(f->Add<TPageControl>(f, "pcPages", 8, 90, 200, 100));
      // Three pages, so 0 to 2 are valid indexes. The sheets have no name and therefore store
      // nothing themselves.
      for (int i = 0; i < 3; ++i) (new TTabSheet(f))->SetPageControl(pcPages);
      pcPages->SetActivePageIndex(1);
      sbMode = Marked(f->Add<TSpeedButton>(f, "sbMode", 220, 8, 23, 22));
      sbMode->SetGroupIndex(1);
      // Without this a button that is alone in its group could not be brought up again once it is
      // down.
      sbMode->SetAllowAllUp(true);
      fader = Marked(f->Add<TSlider>(f, "fader", 260, 8, 4, 149));
      fader->SetMax(200);
      fader->SetPosition(50);
      cmbSource = Marked(f->Add<TComboBox>(f, "cmbSource", 8, 200, 100, 21));
      // The items must be there before an index is chosen, or index 1 would point to nothing.
      for (const char* item : {"Line", "Mic", "Digital"}) cmbSource->Items()->Add(item);
      cmbSource->SetItemIndex(1);
      if (extra) extra(f);
    });
  }
  // A tag of -1 has every bit set, so a marked control passes whatever mask is given. The control
  // is returned so that marking can wrap the call that creates it.
  template <class T>
  static T* Marked(T* control) {
    control->SetTag(-1);
    return control;
  }

  // The state that placement keeps, as text; "Hints" is the window's tooltips switch.
  std::string State(const std::string& name) {
    if (name == "Hints") return form->ShowHint() ? "1" : "0";
    // A name that is not found gives null, which fails each cast below and ends in "?", as does a
    // class that is not listed.
    TComponent* c = form->FindComponent(name);
    if (auto* box = dynamic_cast<TCheckBox*>(c)) return box->Checked() ? "1" : "0";
    if (auto* f = dynamic_cast<TSlider*>(c)) return std::to_string(f->Position());
    if (auto* panel = dynamic_cast<TPanel*>(c)) return panel->Visible() ? "1" : "0";
    if (auto* edit = dynamic_cast<TEdit*>(c)) return edit->Text();
    if (auto* pages = dynamic_cast<TPageControl*>(c)) return std::to_string(pages->ActivePageIndex());
    if (auto* sb = dynamic_cast<TSpeedButton*>(c)) return sb->Down() ? "1" : "0";
    if (auto* combo = dynamic_cast<TComboBox*>(c)) return std::to_string(combo->ItemIndex());
    return "?";
  }

  // The empty suffix makes the section name equal to the caption; the defaults take the marked
  // controls and the window's own values.
  void Load(int mask = -1, bool windowValues = true) {
    LoadFormPlacement(form, kKeyName, "", mask, windowValues);
  }
  void Save(int mask = -1, bool windowValues = true) {
    SaveFormPlacement(form, kKeyName, "", mask, windowValues);
  }

  TExtCheckBox* chkPeak = nullptr;
  TCheckBox* chkOther = nullptr;
  TPanel* pnChecks = nullptr;
  TEdit* edName = nullptr;
  TPageControl* pcPages = nullptr;
  TSpeedButton* sbMode = nullptr;
  TSlider* fader = nullptr;
  TComboBox* cmbSource = nullptr;
};

TEST_F(PlacementTest, SaveWritesTheNamesAndTypesOfTheTable) {
  BuildWindow();
  form->SetBounds(120, 80, 400, 300);
  form->SetShowHint(true);
  chkPeak->SetChecked(true);
  // Checked although it should not be saved: if the tag were ignored, its name would turn up in
  // the export.
  chkOther->SetChecked(true);
  pnChecks->SetVisible(false);
  edName->SetText("Kanal 3");
  pcPages->SetActivePageIndex(2);
  sbMode->SetDown(true);
  fader->SetPosition(150);
  cmbSource->SetItemIndex(-1);
  Save();

  const auto exported =
      testsupport::RunProgram("tarnreg", {"export", "HKEY_CURRENT_USER\\software\\Veltra"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // Formats a number the way the export does: 150 becomes dword:00000096, and the -1 of a combo
  // box without a choice becomes dword:ffffffff.
  auto dword = [](int v) {
    char text[20];
    std::snprintf(text, sizeof text, "dword:%08x", static_cast<unsigned>(v));
    return std::string(text);
  };
  // One unbroken text, so it also fixes the order, components first and window values last, and
  // the types: yes or no values and texts are strings, numbers are DWORDs.
  const std::string expected = std::string("[HKEY_CURRENT_USER\\software\\Veltra\\Tarn 8 Midi\\") +
                               kSection + "]\n" +
                               "\"chkPeak\"=\"1\"\n"
                               "\"pnChecks\"=\"0\"\n"
                               "\"edName\"=\"Kanal 3\"\n"
                               "\"pcPages\"=dword:00000002\n"
                               "\"sbMode\"=\"1\"\n"
                               "\"fader\"=dword:00000096\n"
                               "\"cmbSource\"=dword:ffffffff\n"
                               "\"Top\"=" + dword(form->Top()) + "\n"
                               "\"Left\"=" + dword(form->Left()) + "\n"
                               "\"Width\"=" + dword(form->Width()) + "\n"
                               "\"Height\"=" + dword(form->Height()) + "\n"
                               "\"Hints\"=dword:00000001\n";
  EXPECT_NE(exported.out.find(expected), std::string::npos) << exported.out;
  EXPECT_EQ(exported.out.find("chkOther"), std::string::npos) << "Tag 0 does not pass mask -1";
}

// A window that was never loaded in this run would store its design values: nothing is saved.
TEST_F(PlacementTest, AStoredPlacementIsSavedOnlyOnceLoaded) {
  BuildWindow();
  form->SetBounds(140, 90, 420, 310);
  Save();
  TStoredPlacement placement(form, kKeyName, -1);
  form->SetBounds(0, 0, 420, 310);
  // Does nothing, since this object has not loaded yet. The load that follows therefore still
  // finds 140 and 90 and not the 0 and 0 set just above.
  placement.Save();
  Load();
  EXPECT_EQ(form->Left(), 140);
  EXPECT_EQ(form->Top(), 90);

  // From here on the same object may save, and the new position 20, 10 replaces the stored one.
  placement.Load();
  form->SetBounds(20, 10, 420, 310);
  placement.Save();
  // Moves the window away first, so the expected position can come only from the registry.
  form->SetBounds(0, 0, 420, 310);
  Load();
  EXPECT_EQ(form->Left(), 20);
  EXPECT_EQ(form->Top(), 10);
}

TEST_F(PlacementTest, LoadRestoresWhatSaveStored) {
  BuildWindow();
  // Every value set here differs from what BuildWindow gives, so a load that skipped one of them
  // would be noticed.
  form->SetBounds(140, 90, 420, 310);
  chkPeak->SetChecked(true);
  pnChecks->SetVisible(false);
  edName->SetText("Kanal 5");
  pcPages->SetActivePageIndex(0);
  sbMode->SetDown(true);
  fader->SetPosition(175);
  cmbSource->SetItemIndex(2);
  form->SetShowHint(true);
  Save();
  // The second BuildWindow sets form again, so TearDown does not meet the freed window.
  form->Free();

  BuildWindow();
  Load();
  for (const auto& [name, state] : std::vector<std::pair<std::string, std::string>>{
           {"chkPeak", "1"}, {"pnChecks", "0"}, {"edName", "Kanal 5"}, {"pcPages", "0"},
           {"sbMode", "1"}, {"fader", "175"}, {"cmbSource", "2"}, {"Hints", "1"}}) {
    EXPECT_EQ(State(name), state) << name;
  }
  EXPECT_EQ(form->BoundsRect().Left, 140);
  EXPECT_EQ(form->BoundsRect().Top, 90);
  EXPECT_EQ(form->Width(), 420);
  EXPECT_EQ(form->Height(), 310);
}

TEST_F(PlacementTest, StoredValuesReadByTheRules) {
  // One stored value and the state it leads to. number counts only for Dword and text only for
  // String.
  struct ReadCase {
    const char* what;
    const char* name;
    // Missing writes nothing, which leaves the section without the value after it has been erased.
    enum { Missing, Dword, String } type;
    int number;
    const char* text;
    const char* state;
  };
  // Before each load: chkPeak 0, pnChecks 1, edName "Kanal 1", pcPages 1, sbMode 0, fader 50,
  // cmbSource 1, Hints 0.
  const ReadCase cases[] = {
      {"check box stored as DWORD 1 reads checked", "chkPeak", ReadCase::Dword, 1, "", "1"},
      {"any non-zero DWORD is yes", "chkPeak", ReadCase::Dword, 7, "", "1"},
      {"the string 1 is yes", "chkPeak", ReadCase::String, 0, "1", "1"},
      {"abc reads as the default (check box)", "chkPeak", ReadCase::String, 0, "abc", "0"},
      {"abc reads as the default (panel)", "pnChecks", ReadCase::String, 0, "abc", "1"},
      {"the string 0 hides a panel", "pnChecks", ReadCase::String, 0, "0", "0"},
      {"a text as stored", "edName", ReadCase::String, 0, "Kanal 9", "Kanal 9"},
      {"a DWORD in an edit box reads as its number", "edName", ReadCase::Dword, 5, "", "5"},
      {"page index", "pcPages", ReadCase::Dword, 2, "", "2"},
      {"page index beyond the pages keeps the current page", "pcPages", ReadCase::Dword, 7, "",
       "1"},
      {"negative page index keeps the current page", "pcPages", ReadCase::String, 0, "-1", "1"},
      {"no page index stored: the first page", "pcPages", ReadCase::Missing, 0, "", "0"},
      {"speed button down", "sbMode", ReadCase::String, 0, "1", "1"},
      {"fader position", "fader", ReadCase::Dword, 150, "", "150"},
      {"fader position as a string", "fader", ReadCase::String, 0, "120", "120"},
      {"abc reads as the default (fader)", "fader", ReadCase::String, 0, "abc", "50"},
      {"a position past Max is the fader's to clamp", "fader", ReadCase::Dword, 500, "", "200"},
      {"combo box index", "cmbSource", ReadCase::Dword, 2, "", "2"},
      {"combo box without a choice", "cmbSource", ReadCase::Dword, -1, "", "-1"},
      {"abc reads as the default (combo box)", "cmbSource", ReadCase::String, 0, "abc", "1"},
      {"Hints 5 turns tooltips on", "Hints", ReadCase::Dword, 5, "", "1"},
      {"Hints abc keeps them as they are", "Hints", ReadCase::String, 0, "abc", "0"},
      {"nothing stored keeps the check box", "chkPeak", ReadCase::Missing, 0, "", "0"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The block closes the key before the window loads. Erasing the section first removes the
      // value of the case before, which would otherwise be loaded too.
      TRegIniFile ini(kKey);
      ini.EraseSection(kSection);
      if (c.type == ReadCase::Dword) ini.WriteInteger(kSection, c.name, c.number);
      if (c.type == ReadCase::String) ini.WriteString(kSection, c.name, c.text);
    }
    BuildWindow();
    Load();
    // An unreadable value leaves the design state, so a fader with "abc" stays at 50. A page index
    // differs when it is missing: it reads as 0 and moves the window from page 1 to the first
    // page.
    EXPECT_EQ(State(c.name), c.state);
    form->Free();
    form = nullptr;
  }
}

TEST_F(PlacementTest, TagMaskChoosesTheComponents) {
  struct MaskCase {
    int tag;
    int mask;
    bool loaded;
  };
  // A component takes part when its tag contains every bit of the mask. 5 & 4 is 4, so tag 5
  // passes mask 4; 5 & 2 is 0, so it fails mask 2; mask 0 asks for no bits and lets every tag
  // through.
  const MaskCase cases[] = {{-1, -1, true}, {0, -1, false}, {1, -1, false}, {0, 0, true},
                            {7, 0, true},   {5, 4, true},   {5, 2, false}};
  {
    // Written once for all cases, as the loop only loads. The value is the opposite of the design
    // state, so a checked box means that it was loaded.
    TRegIniFile ini(kKey);
    ini.WriteString(kSection, "chkOther", "1");
    ini.WriteString(kSection, "", "1");  // the name an unnamed component would have
  }
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Tag " << c.tag << ", mask " << c.mask);
    TCheckBox* unnamed = nullptr;
    // Tag -1 passes every mask used here, so the missing name is the one thing that can keep this
    // box out.
    BuildWindow([&](TBuiltForm* f) { unnamed = Marked(f->Add<TCheckBox>(f, "", 8, 250)); });
    chkOther->SetTag(c.tag);
    Load(c.mask, false);
    EXPECT_EQ(chkOther->Checked(), c.loaded);
    EXPECT_FALSE(unnamed->Checked()) << "a component without a name never takes part";
    form->Free();
    form = nullptr;
  }
}

TEST_F(PlacementTest, WindowPositionOffTheScreenIsRestoredUnchanged) {
  {
    // Both corners lie far outside a usual screen, one to the right and one above, and neither may
    // be pulled back into view.
    TRegIniFile ini(kKey);
    ini.WriteInteger(kSection, "Left", 9000);
    ini.WriteInteger(kSection, "Top", -5000);
    ini.WriteInteger(kSection, "Width", 500);
    ini.WriteInteger(kSection, "Height", 400);
  }
  BuildWindow();
  Load();
  EXPECT_EQ(form->Left(), 9000);
  EXPECT_EQ(form->Top(), -5000);
  EXPECT_EQ(form->Width(), 500);
  EXPECT_EQ(form->Height(), 400);

  // Without window values the window stays as it is.
  form->SetBounds(10, 20, 300, 200);
  // 9000 and -5000 are still stored, so a window that stays at 10, 20 shows that they were not
  // applied.
  Load(-1, false);
  EXPECT_EQ(form->Left(), 10);
  EXPECT_EQ(form->Top(), 20);
}

TEST_F(PlacementTest, SpeedButtonClickRunsOnRestoreEvenWhenUnchanged) {
  for (const char* stored : {"0", "1"}) {
    SCOPED_TRACE(stored);
    // The temporary closes its key at the end of this statement, before the window loads.
    TRegIniFile(kKey).WriteString(kSection, "sbMode", stored);
    BuildWindow();
    std::vector<TObject*> senders;
    // Attached after the window is built, so a call can come only from the load.
    sbMode->OnClick = [&](TObject* sender) { senders.push_back(sender); };
    Load();
    // Exactly one click, also for "0", where the button is up already and its state does not
    // change.
    EXPECT_EQ(senders, std::vector<TObject*>{sbMode});
    EXPECT_EQ(State("sbMode"), stored);
    form->Free();
    form = nullptr;
  }
}

TEST_F(PlacementTest, HandlersRunningDuringTheLoadMayPostAndFree) {
  constexpr UINT kPing = WM_USER + 78;
  {
    TRegIniFile ini(kKey);
    ini.WriteString(kSection, "chkPeak", "1");
    ini.WriteString(kSection, "pnChecks", "0");
    ini.WriteInteger(kSection, "fader", 150);
  }
  BuildWindow();
  std::vector<int> faderWhenPinged;
  form->SetMessageHandler(kPing, [&](TMessage&) { faderWhenPinged.push_back(fader->Position()); });
  // chkPeak is the first component restored, so this handler runs while the load still has the
  // rest of the list ahead of it.
  chkPeak->OnClick = [&](TObject*) {
    PostMessageA(form->Handle(), kPing, 0, 0);
    // The load must notice that this component is gone; a list of pointers taken at the start
    // would lead it to freed memory.
    pnChecks->Free();  // comes later in the window's components
    pnChecks = nullptr;
  };
  Load();
  // 50 is the design position: the posted message was handled after the check box and before the
  // fader got its stored 150.
  EXPECT_EQ(faderWhenPinged, std::vector<int>{50}) << "handled between two components";
  EXPECT_EQ(fader->Position(), 150);
  EXPECT_EQ(form->FindComponent("pnChecks"), nullptr);
}

TEST_F(PlacementTest, PageControlWithoutActivePageIsLeftOutAndTheRestSaved) {
  BuildWindow();
  // There is no page index to store now. The load reads a missing index as the first page, so such
  // a window comes back with page 0.
  pcPages->SetActivePage(nullptr);
  fader->SetPosition(120);
  Save();
  TRegIniFile ini(kKey);
  EXPECT_FALSE(ini.ValueExists(kSection, "pcPages"));
  // The fader and the combo box come after the page control and Hints after every component, so
  // finding them shows that the save went on.
  EXPECT_EQ(ini.ReadInteger(kSection, "fader", 0), 120);
  EXPECT_TRUE(ini.ValueExists(kSection, "cmbSource"));
  EXPECT_TRUE(ini.ValueExists(kSection, "Hints"));
}

TEST_F(PlacementTest, IntegerStoredAsStringStaysAString) {
  TRegIniFile(kKey).WriteString(kSection, "fader", "5");
  BuildWindow();
  fader->SetPosition(80);
  Save();
  TRegIniFile ini(kKey);
  // The save keeps the type a value already has: the "5" is replaced by the text "80", not by a
  // DWORD. Top had no value before and gets the integer type.
  EXPECT_EQ(ini.GetDataType(kSection, "fader"), rdString);
  EXPECT_EQ(ini.ReadString(kSection, "fader", ""), "80");
  EXPECT_EQ(ini.GetDataType(kSection, "Top"), rdInteger);
}

TEST_F(PlacementTest, LoadCreatesTheKeyAndSuffixNamesTheSection) {
  BuildWindow();
  // No save comes before this call, so the key that opens below was made by the load.
  LoadFormPlacement(form, kKeyName, " 2", -1, true);
  HKEY key = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);

  SaveFormPlacement(form, kKeyName, " 2", -1, false);
  TRegIniFile ini(kKey);
  // The suffix is joined to the caption as it is; the space belongs to the suffix and is not added
  // by the function.
  EXPECT_TRUE(ini.ValueExists(std::string(kSection) + " 2", "fader"));
  // With window values off the save leaves out the position, just as the load does.
  EXPECT_FALSE(ini.ValueExists(std::string(kSection) + " 2", "Top"));
}

}  // namespace
