/*
 * Builds menu trees and passes popup menus to the Qt bridge for showing. Insert and Remove keep
 * items_ and parent_ in step. An item with an Owner is left to that owner; one without is deleted
 * by its parent's Clear.
 */
#include "forms/menus.h"

#include <algorithm>

#include "forms/qt_bridge.h"
#include "forms/sysutils.h"

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
  Clear();
  // Leaves the parent's list, which would otherwise keep a dangling pointer.
  if (parent_) parent_->Remove(this);
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item || item->parent_) throw EInvalidOperation("Menüeintrag ist bereits eingefügt");
  if (index < 0 || index > Count()) throw EInvalidOperation("Menüindex außerhalb des Bereichs");
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
}

void TMenuItem::Clear() {
  while (!items_.empty()) {
    TMenuItem* item = items_.back();
    // Detached before the delete, so the item's destructor finds no parent to change.
    Remove(item);
    if (!item->Owner()) delete item;
  }
}

void TMenuItem::Click() {
  if (OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(nullptr)) {}

TPopupMenu::~TPopupMenu() {
  // Closed while the items still exist.
  CloseUp();
  delete items_;
}

void TPopupMenu::Popup(int x, int y) {
  // Runs before showing, so the handler can still change the items.
  if (OnPopup) OnPopup(this);
  qt_bridge::ShowPopupMenu(this, x, y);
}

void TPopupMenu::CloseUp() { qt_bridge::ClosePopupMenu(this); }

bool TPopupMenu::IsOpen() const { return qt_bridge::PopupMenuOpen(this); }
