// Extra entries in a window's system menu: one per check box of the window's check panel, the
// switches for the check panel and the tooltips, and the About box. Each entry carries the
// command identifier of the object it stands for (FormutilCommands.h).
#pragma once
#include "forms/extctrls.h"
#include "forms/sysmenu.h"

inline constexpr char kShowCheckPanelText[] = " Fenstersteuerung anzeigen";
inline constexpr char kShowHintsText[] = " Tips anzeigen";
inline constexpr char kInfoText[] = " Info...";

// Appends to the system menu of the window that holds checkPanel: a separator, the panel's check
// boxes column by column from the left (top to bottom within a column), an extra separator when
// asked, a separator, the panel's and the window's switches, a separator and " Info..." for
// info. Returns the menu, or 0 when the panel is on no window. A menu that has the panel's
// entries already keeps them, brought up to date: each entry is there once, however often the
// window is shown.
HMENU AddSystemMenuExtras(TPanel* checkPanel, TComponent* info, bool extraSeparator);

// Appends a separator and " Info..." for info, unless the menu has that entry already.
void AddSystemMenuInfo(HMENU menu, TComponent* info);

// Brings the text and check mark of a check box's, a panel's or a window's entry up to date;
// anything else, or a control without an entry, is left alone.
void UpdateSystemMenuExtra(TControl* control);
