// Popup menus as Qt menus, built from the items when shown.
#include <QMenu>
#include <QPointer>
#include <map>

#include "forms/guard.h"
#include "forms/menus.h"
#include "forms/qt_bridge.h"

namespace {

std::map<const TPopupMenu*, QPointer<QMenu>>& OpenMenus() {
  static std::map<const TPopupMenu*, QPointer<QMenu>> menus;
  return menus;
}

void Fill(QMenu* menu, TMenuItem* parent) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      menu->addSeparator();
    } else if (item->Count() > 0) {
      Fill(menu->addMenu(QString::fromStdString(item->Caption())), item);
    } else {
      QAction* action = menu->addAction(QString::fromStdString(item->Caption()));
      action->setCheckable(item->Checked());
      action->setChecked(item->Checked());
      action->setEnabled(item->Enabled());
      QObject::connect(action, &QAction::triggered,
                       [item] { RunGuarded(item, [item] { item->Click(); }); });
    }
  }
}

}  // namespace

namespace qt_bridge {

void ShowPopupMenu(TPopupMenu* popup, int x, int y) {
  ClosePopupMenu(popup);
  auto* menu = new QMenu;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  Fill(menu, popup->Items());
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
