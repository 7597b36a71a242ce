// Popup menus as Qt menus, built from the items when shown.
#include <QMenu>
#include <QPointer>
#include <map>

#include "forms/guard.h"
#include "forms/menus.h"
#include "forms/qt_bridge.h"

namespace {

// The Qt menu of each popup menu that has been shown; it lives until the popup menu is freed or
// shown anew, never shorter, so that a handler never outlives its menu.
std::map<const TPopupMenu*, QPointer<QMenu>>& OpenMenus() {
  static std::map<const TPopupMenu*, QPointer<QMenu>> menus;
  return menus;
}

bool Holds(const TMenuItem* parent, const TMenuItem* item) {
  for (int i = 0; i < parent->Count(); ++i) {
    if (parent->Items(i) == item || Holds(parent->Items(i), item)) return true;
  }
  return false;
}

void Fill(QMenu* menu, const TPopupMenu* popup, TMenuItem* parent) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      menu->addSeparator();
    } else if (item->Count() > 0) {
      Fill(menu->addMenu(QString::fromStdString(item->Caption())), popup, item);
    } else {
      QAction* action = menu->addAction(QString::fromStdString(item->Caption()));
      action->setCheckable(item->Checked());
      action->setChecked(item->Checked());
      action->setEnabled(item->Enabled());
      // The choice runs once the menu's own input handler has returned, as a posted command:
      // the item's handler may free the menu or handle pending messages. A choice whose menu
      // went away meanwhile (the action with it) is dropped, as is one for an item taken out.
      QObject::connect(
          action, &QAction::triggered, action,
          [popup, item] {
            if (Holds(popup->Items(), item)) RunGuarded(item, [item] { item->Click(); });
          },
          Qt::QueuedConnection);
    }
  }
}

}  // namespace

namespace qt_bridge {

void ShowPopupMenu(TPopupMenu* popup, int x, int y) {
  ClosePopupMenu(popup);
  auto* menu = new QMenu;
  Fill(menu, popup, popup->Items());
  OpenMenus()[popup] = menu;
  menu->popup(QPoint(x, y));
}

void ClosePopupMenu(const TPopupMenu* popup) {
  auto it = OpenMenus().find(popup);
  if (it == OpenMenus().end()) return;
  delete it->second.data();
  OpenMenus().erase(it);
}

bool PopupMenuOpen(const TPopupMenu* popup) {
  auto it = OpenMenus().find(popup);
  return it != OpenMenus().end() && it->second && it->second->isVisible();
}

}  // namespace qt_bridge
