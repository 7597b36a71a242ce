// A window's placement and the state of its marked controls, kept in the registry under
// HKEY_CURRENT_USER\software\Veltra\<key name>\<window caption + section suffix>.
#pragma once
#include <string>
#include <utility>

#include "forms/forms.h"

// Restores every named component owned by the window whose Tag passes tagMask (0: all; else
// Tag AND tagMask = tagMask): check boxes, panels, edit boxes, page controls, speed buttons,
// faders and combo boxes, handling pending messages after each owned component; then, with
// window values, "Top", "Left", "Width", "Height" and "Hints". Anything missing or unreadable
// keeps the current state (a page control takes its first page when nothing is stored); a
// window without a stored place goes where it hides none of the program's other windows.
void LoadFormPlacement(TForm* form, const std::string& keyName, const std::string& sectionSuffix,
                       int tagMask, bool withWindowValues);

// Stores what LoadFormPlacement restores. A page control without an active page is left out.
// Raises ERegistryException when the registry refuses a value.
void SaveFormPlacement(TForm* form, const std::string& keyName, const std::string& sectionSuffix,
                       int tagMask, bool withWindowValues);

// SaveFormPlacement for a window that closes: a placement the registry refuses must not keep the
// window open or the program from ending. The refusal is shown once, until a save succeeds again.
void SaveFormPlacementOrTell(TForm* form, const std::string& keyName, const std::string& sectionSuffix,
                             int tagMask, bool withWindowValues);

// One window's placement under its key, with window values. It is saved only once it was
// loaded in this run: a window that was never shown would store its design values over the
// placement the person left.
class TStoredPlacement {
 public:
  TStoredPlacement(TForm* form, std::string keyName, int tagMask)
      : form_(form), keyName_(std::move(keyName)), tagMask_(tagMask) {}
  void Load();
  void Save() const;

 private:
  TForm* form_;
  std::string keyName_;
  int tagMask_;
  bool loaded_ = false;
};
