// The entries of the forms' system menus, for the toolkit side (library internal).
#pragma once
#include <string>
#include <vector>

#include "forms/sysmenu.h"

struct SystemMenuEntry {
  UINT id = 0;
  std::string text;
  UINT flags = 0;  // MF_SEPARATOR, MF_CHECKED, MF_GRAYED
};

std::vector<SystemMenuEntry> SystemMenuEntries(HWND form);
// Forgets the menu of a window that goes away.
void DropSystemMenu(HWND form);
// Enables the standard entries as the window's border and state allow; done before the menu
// is shown.
void EnableStandardEntries(HWND form);
