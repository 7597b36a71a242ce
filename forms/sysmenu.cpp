/*
 * Keeps a system menu for each form as a list of entries in a process-wide map, and offers the
 * platform's menu calls on it. A menu's handle is the window handle plus kMenuBase, so either one
 * leads to the other without a second table. GetSystemMenu creates the list on first use, and the
 * calls that change or query entries find nothing before that. EnableStandardEntries then grays
 * entries by the form's border, icons and window state, and has to run again when these change.
 */
#include "forms/sysmenu.h"

#include <map>

#include "forms/forms.h"
#include "forms/sysmenu_internal.h"
#include "platform/user/messages.h"

namespace {

// Menu handles are window handles moved out of the window handles' range.
constexpr HMENU kMenuBase = 0x100000;

std::map<HMENU, std::vector<SystemMenuEntry>>& Menus() {
  static std::map<HMENU, std::vector<SystemMenuEntry>> menus;
  return menus;
}

std::vector<SystemMenuEntry>* Find(HMENU menu) {
  auto it = Menus().find(menu);
  return it == Menus().end() ? nullptr : &it->second;
}

// The pointer goes into the menu's vector, so it must not be kept across an append or a drop of
// the menu.
SystemMenuEntry* FindEntry(HMENU menu, UINT item, UINT flags) {
  auto* entries = Find(menu);
  if (!entries) return nullptr;
  if (flags & MF_BYPOSITION) return item < entries->size() ? &(*entries)[item] : nullptr;
  for (auto& e : *entries) {
    // Separators carry id 0 and are skipped, or a search for command 0 would find one.
    if (!(e.flags & MF_SEPARATOR) && e.id == item) return &e;
  }
  return nullptr;
}

SystemMenuEntry MakeEntry(UINT flags, UINT_PTR id, const char* text) {
  SystemMenuEntry e;
  // Lookup bits are dropped here: MF_BYPOSITION | MF_CHECKED is stored as MF_CHECKED alone.
  e.flags = flags & (MF_SEPARATOR | MF_CHECKED | MF_GRAYED | MF_DISABLED);
  if (!(flags & MF_SEPARATOR)) {
    e.id = static_cast<UINT>(id);
    e.text = text ? text : "";
  }
  return e;
}

// The entries every window's menu starts with, as on the German desktop.
std::vector<SystemMenuEntry> StandardEntries() {
  // Seven entries, so the first one a program appends to a fresh menu stands at position 7.
  return {{SC_RESTORE, "&Wiederherstellen", 0}, {SC_MOVE, "&Verschieben", 0},
          {SC_SIZE, "&Größe ändern", 0},        {SC_MINIMIZE, "Mi&nimieren", 0},
          {SC_MAXIMIZE, "Ma&ximieren", 0},      {0, "", MF_SEPARATOR},
          {SC_CLOSE, "&Schließen\tAlt+F4", 0}};
}

void Enable(HMENU menu, UINT command, bool enabled) {
  // A missing entry is passed over, as the program may have replaced it through ModifyMenuA. The
  // check mark is kept.
  if (SystemMenuEntry* e = FindEntry(menu, command, MF_BYCOMMAND))
    e->flags = (e->flags & ~(MF_GRAYED | MF_DISABLED)) | (enabled ? 0 : MF_GRAYED);
}

}  // namespace

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!dynamic_cast<TForm*>(FindControl(hwnd))) return 0;
  const HMENU menu = kMenuBase + hwnd;
  if (revert) {
    // Dropping the whole list is enough: the next call without revert builds the standard entries
    // afresh.
    Menus().erase(menu);
    return 0;
  }
  // The entries must be in the map before EnableStandardEntries looks for them. An existing menu
  // is left untouched, with the program's entries.
  if (Menus().try_emplace(menu, StandardEntries()).second) EnableStandardEntries(hwnd);
  return menu;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
  auto* entries = Find(menu);
  if (!entries) return 0;
  entries->push_back(MakeEntry(flags, id, text));
  return 1;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR newId, const char* text) {
  SystemMenuEntry* e = FindEntry(menu, position, flags);
  if (!e) return 0;
  *e = MakeEntry(flags, newId, text);
  return 1;
}

DWORD CheckMenuItem(HMENU menu, UINT id, UINT check) {
  // The argument check carries both the way to search and the new mark.
  SystemMenuEntry* e = FindEntry(menu, id, check);
  if (!e) return static_cast<DWORD>(-1);
  const DWORD previous = e->flags & MF_CHECKED;
  e->flags = (e->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return previous;
}

int GetMenuItemCount(HMENU menu) {
  auto* entries = Find(menu);
  return entries ? static_cast<int>(entries->size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  const SystemMenuEntry* e = position < 0 ? nullptr : FindEntry(menu, static_cast<UINT>(position), MF_BYPOSITION);
  return e && !(e->flags & MF_SEPARATOR) ? e->id : static_cast<UINT>(-1);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  const SystemMenuEntry* e = FindEntry(menu, item, flags);
  // The failure value has all bits set, so callers must compare with it before testing a single
  // flag.
  return e ? e->flags : static_cast<UINT>(-1);
}

std::string GetMenuString(HMENU menu, UINT item, UINT flags) {
  const SystemMenuEntry* e = FindEntry(menu, item, flags);
  return e ? e->text : std::string();
}

// Returns a copy, which later menu calls do not change; it is empty if the form's menu was not
// created.
std::vector<SystemMenuEntry> SystemMenuEntries(HWND form) {
  auto* entries = Find(kMenuBase + form);
  return entries ? *entries : std::vector<SystemMenuEntry>{};
}

// Without this, a later window with the same handle would find the old entries.
void DropSystemMenu(HWND form) { Menus().erase(kMenuBase + form); }

void EnableStandardEntries(HWND hwnd) {
  const auto* form = dynamic_cast<TForm*>(FindControl(hwnd));
  const HMENU menu = kMenuBase + hwnd;
  if (!form || !Find(menu)) return;
  const TFormBorderStyle border = form->BorderStyle();
  const bool sizeable = border == bsSizeable || border == bsSizeToolWin;
  // Dialog and tool-window frames have no minimise and maximise boxes.
  const bool boxes = (form->BorderIcons() & biSystemMenu) && border != bsDialog &&
                     border != bsToolWindow && border != bsSizeToolWin;
  const bool minimized = form->WindowState() == wsMinimized;
  const bool maximized = form->WindowState() == wsMaximized;
  // A maximised bsSizeable form with all its border icons gets restore and minimise enabled, and
  // move, size and maximise grayed. Close is not touched here.
  Enable(menu, SC_RESTORE, minimized || maximized);
  Enable(menu, SC_MOVE, !maximized);
  Enable(menu, SC_SIZE, sizeable && !minimized && !maximized);
  Enable(menu, SC_MINIMIZE, boxes && (form->BorderIcons() & biMinimize) && !minimized);
  Enable(menu, SC_MAXIMIZE, boxes && (form->BorderIcons() & biMaximize) && !maximized);
}
