/*
 * Builds and refreshes extra entries in a window's system menu. Appending an entry obtains the
 * command identifier of its object, and that identifier later finds the entry again, so no record
 * of extended menus is kept here. Texts and check marks are read from the controls when an entry
 * is written; after a control changes, UpdateSystemMenuExtra has to run to carry the change over.
 */
#include "manager/controls/FormutilSysMenu.h"

#include <cstdint>

#include "forms/forms.h"
#include "forms/stdctrls.h"
#include "manager/controls/FormutilCommands.h"

namespace {

// Entry texts pass through a 256-byte buffer with its terminating zero.
constexpr std::size_t kMaxEntryText = 255;
// Keys at or above this mark (boxes left of the panel's edge) get no entry.
constexpr std::uint32_t kKeyLimit = 2147483647;

// The loop looks at the first byte cut off. If a two-byte character sits at offsets 254 and 255,
// byte 255 is a continuation byte, so end steps back to 254 and the whole character is dropped.
std::string EntryText(const std::string& caption) {
  if (caption.size() <= kMaxEntryText) return caption;
  std::size_t end = kMaxEntryText;
  // Do not leave half a UTF-8 character behind.
  while (end > 0 && (static_cast<unsigned char>(caption[end]) & 0xC0) == 0x80) --end;
  return caption.substr(0, end);
}

UINT CheckFlag(bool checked) { return checked ? MF_CHECKED : MF_UNCHECKED; }

// Left weighs more than Top: (10, 20) gives 655380, (10, 40) gives 655400 and (11, 0) gives
// 720896. A negative Left wraps round: (-1, 0) gives 4294901760, which is above kKeyLimit.
std::uint32_t OrderKey(const TControl* box) {
  return static_cast<std::uint32_t>(box->Left()) * 65536u + static_cast<std::uint32_t>(box->Top());
}

// The check box with the smallest key above after (and below the limit), or null.
TCheckBox* NextBox(TPanel* panel, std::uint32_t after) {
  TCheckBox* best = nullptr;
  for (int i = 0; i < panel->ControlCount(); ++i) {
    auto* box = dynamic_cast<TCheckBox*>(panel->Controls(i));
    if (!box) continue;
    const std::uint32_t key = OrderKey(box);
    // The strict comparison with after makes the keys rise from call to call, so the caller's walk
    // takes no box twice and comes to an end.
    if (key > after && key < kKeyLimit && (!best || key < OrderKey(best))) best = box;
  }
  return best;
}

void AppendEntry(HMENU menu, TComponent* object, const std::string& text, bool checked) {
  AppendMenuA(menu, MF_STRING | CheckFlag(checked), SystemMenuCommand(object),
              EntryText(text).c_str());
}

void AppendSeparator(HMENU menu) { AppendMenuA(menu, MF_SEPARATOR, 0, nullptr); }

// Looks the identifier up without giving one out. Both tests are needed, because an object may
// have an identifier while its entry is in another menu or in none.
bool HasEntry(HMENU menu, const TComponent* object) {
  const UINT command = FindSystemMenuCommand(object);
  return command != 0 && GetMenuState(menu, command, MF_BYCOMMAND) != static_cast<UINT>(-1);
}

// The window whose tooltips the panel's menu switches: the panel's owner, when that is a window.
TForm* OwningWindow(TPanel* checkPanel, TForm* holder) {
  auto* owner = dynamic_cast<TForm*>(checkPanel->Owner());
  return owner ? owner : holder;
}

// FALSE asks for the window's own copy of the menu, which can be changed; TRUE would reset it to
// the default and lose the added entries.
HMENU MenuOf(TForm* form) { return form ? GetSystemMenu(form->Handle(), FALSE) : 0; }

void ModifyEntry(HMENU menu, UINT command, const std::string& text, bool checked) {
  // The command is passed twice: first to find the entry, then as its new identifier, so that the
  // entry can be found again next time.
  ModifyMenuA(menu, command, MF_BYCOMMAND | MF_STRING | CheckFlag(checked), command,
              EntryText(text).c_str());
}

// The entries of the panel's boxes, the panel and its window.
void UpdateEntries(TPanel* checkPanel) {
  for (int i = 0; i < checkPanel->ControlCount(); ++i) {
    if (auto* box = dynamic_cast<TCheckBox*>(checkPanel->Controls(i))) UpdateSystemMenuExtra(box);
  }
  UpdateSystemMenuExtra(checkPanel);
  UpdateSystemMenuExtra(OwningWindow(checkPanel, GetParentForm(checkPanel)));
}

}  // namespace

HMENU AddSystemMenuExtras(TPanel* checkPanel, TComponent* info, bool extraSeparator) {
  TForm* holder = checkPanel ? GetParentForm(checkPanel) : nullptr;
  const HMENU menu = MenuOf(holder);
  if (!menu) return 0;
  // The panel's entry stands for the whole group, which is appended together; info is not looked
  // at on this path.
  if (HasEntry(menu, checkPanel)) {
    UpdateEntries(checkPanel);
    return menu;
  }
  AppendSeparator(menu);
  for (TCheckBox* box = NextBox(checkPanel, 0); box; box = NextBox(checkPanel, OrderKey(box))) {
    AppendEntry(menu, box, box->Caption(), box->Checked());
  }
  if (extraSeparator) AppendSeparator(menu);
  AppendSeparator(menu);
  AppendEntry(menu, checkPanel, kShowCheckPanelText, checkPanel->Visible());
  TForm* window = OwningWindow(checkPanel, holder);
  AppendEntry(menu, window, kShowHintsText, window->ShowHint());
  AppendSeparator(menu);
  if (info) AppendEntry(menu, info, kInfoText, false);
  return menu;
}

void AddSystemMenuInfo(HMENU menu, TComponent* info) {
  // Tested before the separator is appended, so that repeated calls do not pile up separators.
  if (!menu || !info || HasEntry(menu, info)) return;
  AppendSeparator(menu);
  AppendEntry(menu, info, kInfoText, false);
}

void UpdateSystemMenuExtra(TControl* control) {
  const UINT command = FindSystemMenuCommand(control);
  if (!command) return;
  if (auto* form = dynamic_cast<TForm*>(control)) {
    ModifyEntry(MenuOf(form), command, kShowHintsText, form->ShowHint());
  } else if (auto* box = dynamic_cast<TCheckBox*>(control)) {
    ModifyEntry(MenuOf(GetParentForm(box)), command, box->Caption(), box->Checked());
  } else if (auto* panel = dynamic_cast<TPanel*>(control)) {
    ModifyEntry(MenuOf(GetParentForm(panel)), command, kShowCheckPanelText, panel->Visible());
  }
}
