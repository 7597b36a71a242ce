/*
 * Carries the state of a window and its components to and from one registry section. Loading and
 * saving both filter the owned components by name and tag, then choose by class which property
 * stands for the component, stored under its name. Loading calls click handlers and handles
 * messages on the way, so it works from a copied list and checks each pointer before use; saving
 * walks the live list. The window's own values come last in both directions.
 */
#include "manager/controls/FormutilPlacement.h"

#include <algorithm>
#include <vector>

#include "forms/buttons.h"
#include "forms/comctrls.h"
#include "forms/extctrls.h"
#include "forms/freeplace.h"
#include "forms/inifiles/Registry.h"
#include "forms/stdctrls.h"
#include "manager/controls/audioctl32.h"

namespace {

const char kTop[] = "Top";
const char kLeft[] = "Left";
const char kWidth[] = "Width";
const char kHeight[] = "Height";
const char kHints[] = "Hints";

// The stored kinds of component. The classes are disjoint, except that a fader is a panel
// here; it is kept as a fader.
enum class Kind { None, CheckBox, Panel, Edit, PageControl, SpeedButton, Fader, ComboBox };

Kind KindOf(TComponent* c) {
  if (dynamic_cast<TCheckBox*>(c)) return Kind::CheckBox;
  // Has to come before the TPanel test: a fader passes that cast too, and would then have its
  // visibility stored instead of its position.
  if (dynamic_cast<TSlider*>(c)) return Kind::Fader;
  if (dynamic_cast<TPanel*>(c)) return Kind::Panel;
  if (dynamic_cast<TEdit*>(c)) return Kind::Edit;
  if (dynamic_cast<TPageControl*>(c)) return Kind::PageControl;
  if (dynamic_cast<TSpeedButton*>(c)) return Kind::SpeedButton;
  if (dynamic_cast<TComboBox*>(c)) return Kind::ComboBox;
  return Kind::None;
}

// An unnamed component has nothing to be stored under. The mask asks for all of its bits: with
// tagMask 6, Tag 7 passes and Tag 4 does not.
bool PassesFilter(const TComponent* c, int tagMask) {
  return !c->Name().empty() && (tagMask == 0 || (c->Tag() & tagMask) == tagMask);
}

// One window's section of the key.
class TPlacementSection {
 public:
  // The section name is fixed here, so a window needs the same caption and suffix when it is
  // loaded as when it was saved, or its values are not found.
  TPlacementSection(const std::string& keyName, std::string section)
      : ini_("software\\Veltra\\" + keyName), section_(std::move(section)) {}

  bool ReadBool(const std::string& name, bool def) const { return ini_.ReadBool(section_, name, def); }
  int ReadInteger(const std::string& name, int def) const {
    return ini_.ReadInteger(section_, name, def);
  }
  std::string ReadString(const std::string& name, const std::string& def) const {
    return ini_.ReadString(section_, name, def);
  }
  bool Has(const std::string& name) const { return ini_.ValueExists(section_, name); }
  void WriteBool(const std::string& name, bool value) { ini_.WriteBool(section_, name, value); }
  void WriteInteger(const std::string& name, int value) { ini_.WriteInteger(section_, name, value); }
  void WriteString(const std::string& name, const std::string& value) {
    ini_.WriteString(section_, name, value);
  }

 private:
  TRegIniFile ini_;
  std::string section_;
};

// KindOf has proved the class with a dynamic_cast, which is what makes the static_casts in the
// cases valid.
void LoadComponent(const TPlacementSection& s, TComponent* c) {
  const std::string& name = c->Name();
  switch (KindOf(c)) {
    case Kind::CheckBox: {
      auto* box = static_cast<TCheckBox*>(c);
      box->SetChecked(s.ReadBool(name, box->Checked()));
      break;
    }
    case Kind::Panel: {
      auto* panel = static_cast<TPanel*>(c);
      panel->SetVisible(s.ReadBool(name, panel->Visible()));
      break;
    }
    case Kind::Edit: {
      auto* edit = static_cast<TEdit*>(c);
      edit->SetText(s.ReadString(name, edit->Text()));
      break;
    }
    case Kind::PageControl: {
      auto* pages = static_cast<TPageControl*>(c);
      const int index = s.ReadInteger(name, 0);
      // An index the control does not have keeps the current page.
      if (index >= 0 && index < pages->PageCount()) pages->SetActivePageIndex(index);
      break;
    }
    case Kind::SpeedButton: {
      auto* button = static_cast<TSpeedButton*>(c);
      button->SetDown(s.ReadBool(name, button->Down()));
      // Run even when nothing changed: the handler applies the state to the window.
      if (button->OnClick) button->OnClick(button);
      break;
    }
    case Kind::Fader: {
      auto* fader = static_cast<TSlider*>(c);
      fader->SetPosition(s.ReadInteger(name, fader->Position()));
      break;
    }
    case Kind::ComboBox: {
      auto* combo = static_cast<TComboBox*>(c);
      combo->SetItemIndex(s.ReadInteger(name, combo->ItemIndex()));
      break;
    }
    case Kind::None: break;
  }
}

// Each kind has to be written with the value type and meaning that LoadComponent reads. A new kind
// needs a test in KindOf and a case in both switches.
void SaveComponent(TPlacementSection& s, TComponent* c) {
  const std::string& name = c->Name();
  switch (KindOf(c)) {
    case Kind::CheckBox: s.WriteBool(name, static_cast<TCheckBox*>(c)->Checked()); break;
    case Kind::Panel: s.WriteBool(name, static_cast<TPanel*>(c)->Visible()); break;
    case Kind::PageControl: {
      const int index = static_cast<TPageControl*>(c)->ActivePageIndex();
      // Without an active page there is nothing to store; the other values still are.
      if (index >= 0) s.WriteInteger(name, index);
      break;
    }
    case Kind::SpeedButton: s.WriteBool(name, static_cast<TSpeedButton*>(c)->Down()); break;
    case Kind::Fader: s.WriteInteger(name, static_cast<TSlider*>(c)->Position()); break;
    case Kind::Edit: s.WriteString(name, static_cast<TEdit*>(c)->Text()); break;
    case Kind::ComboBox: s.WriteInteger(name, static_cast<TComboBox*>(c)->ItemIndex()); break;
    case Kind::None: break;
  }
}

// A copy of the pointers, since the form's own list can shrink while handlers run. Components
// created during the load are not in it.
std::vector<TComponent*> OwnedComponents(const TForm* form) {
  std::vector<TComponent*> owned;
  owned.reserve(form->ComponentCount());
  for (int i = 0; i < form->ComponentCount(); ++i) owned.push_back(form->Components(i));
  return owned;
}

// Compares addresses only and never looks into c, which may already be destroyed.
bool StillOwned(const TForm* form, const TComponent* c) {
  for (int i = 0; i < form->ComponentCount(); ++i) {
    if (form->Components(i) == c) return true;
  }
  return false;
}

}  // namespace

void LoadFormPlacement(TForm* form, const std::string& keyName, const std::string& sectionSuffix,
                       int tagMask, bool withWindowValues) {
  const TPlacementSection s(keyName, form->Caption() + sectionSuffix);
  // Handlers run in between may free components (a closed mixer window goes with its box).
  for (TComponent* c : OwnedComponents(form)) {
    // The order of the tests matters: PassesFilter reads the component's name and tag, so it may
    // run only after StillOwned has found the component.
    if (StillOwned(form, c) && PassesFilter(c, tagMask)) LoadComponent(s, c);
    Application->ProcessMessages();
  }
  if (!withWindowValues) return;
  // As stored: a window the screen does not show any more stays where it was put.
  const bool placeStored = s.Has(kTop) || s.Has(kLeft);
  form->SetTop(s.ReadInteger(kTop, form->Top()));
  form->SetLeft(s.ReadInteger(kLeft, form->Left()));
  form->SetWidth(s.ReadInteger(kWidth, form->Width()));
  form->SetHeight(s.ReadInteger(kHeight, form->Height()));
  form->SetShowHint(s.ReadInteger(kHints, form->ShowHint() ? 1 : 0) != 0);
  // A window new to the person hides none of the program's others.
  if (!placeStored) {
    // Asked only after the size is set, so the form already has the width and height it will keep.
    // A stored Top or Left alone counts as a stored place and skips this.
    const TPoint place = FreePlace(form);
    form->SetBounds(place.X, place.Y, form->Width(), form->Height());
  }
}

void SaveFormPlacement(TForm* form, const std::string& keyName, const std::string& sectionSuffix,
                       int tagMask, bool withWindowValues) {
  TPlacementSection s(keyName, form->Caption() + sectionSuffix);
  // No copied list is needed here: the loop reads component state and handles no messages. A
  // refusal raised on the way ends the walk, so the values after it are not written.
  for (int i = 0; i < form->ComponentCount(); ++i) {
    TComponent* c = form->Components(i);
    if (PassesFilter(c, tagMask)) SaveComponent(s, c);
  }
  if (!withWindowValues) return;
  s.WriteInteger(kTop, form->Top());
  s.WriteInteger(kLeft, form->Left());
  s.WriteInteger(kWidth, form->Width());
  s.WriteInteger(kHeight, form->Height());
  s.WriteInteger(kHints, form->ShowHint() ? 1 : 0);
}

void SaveFormPlacementOrTell(TForm* form, const std::string& keyName, const std::string& sectionSuffix,
                             int tagMask, bool withWindowValues) {
  // Closing at exit saves every open window; a full disk refuses them all alike.
  static bool refusalShown = false;
  try {
    SaveFormPlacement(form, keyName, sectionSuffix, tagMask, withWindowValues);
    refusalShown = false;
  } catch (const ERegistryException& refusal) {
    // The flag is shared by all windows: when saves are refused, refused, accepted and refused,
    // the first and the fourth show a message.
    if (refusalShown) return;
    // Set before the message is shown, so that a save refused while it is open stays quiet.
    refusalShown = true;
    Application->ShowException(refusal);
  }
}

void TStoredPlacement::Load() {
  LoadFormPlacement(form_, keyName_, "", tagMask_, true);
  // Reached only when the load returns normally; if the first load raises, Save goes on writing
  // nothing.
  loaded_ = true;
}

void TStoredPlacement::Save() const {
  if (loaded_) SaveFormPlacementOrTell(form_, keyName_, "", tagMask_, true);
}
