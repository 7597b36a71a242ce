/*
 * Keeps the platform's tray icons as QSystemTrayIcon objects and turns their activations back into
 * mouse messages. Window and id together name an icon: Add stores it under that pair, and Modify
 * and Delete find it by the same pair. Update carries the caller's data to the icon, while Report
 * carries the user's action to TrayIconMouse.
 */
#include "forms/qt/tray_peer.h"

#include <QSystemTrayIcon>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "forms/qt/icons.h"
#include "platform/user/messages.h"

namespace {

class QtTrayPeer : public TrayPeer {
 public:
  bool Add(const NOTIFYICONDATAA& data) override {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    const auto key = std::make_pair(data.hWnd, data.uID);
    if (icons_.contains(key)) return false;
    auto icon = std::make_unique<QSystemTrayIcon>();
    // The handler runs long after this call, so it captures copies of the window and the id
    // instead of the caller's data.
    const HWND hwnd = data.hWnd;
    const UINT id = data.uID;
    QObject::connect(icon.get(), &QSystemTrayIcon::activated,
                     [hwnd, id](QSystemTrayIcon::ActivationReason reason) {
                       Report(hwnd, id, reason);
                     });
    // The picture and the tip are set before the icon is shown, so that it does not first appear
    // without them.
    Update(*icon, data);
    icon->show();
    icons_[key] = std::move(icon);
    return true;
  }

  bool Modify(const NOTIFYICONDATAA& data) override {
    auto it = icons_.find({data.hWnd, data.uID});
    if (it == icons_.end()) return false;
    Update(*it->second, data);
    return true;
  }

  bool Delete(const NOTIFYICONDATAA& data) override {
    // Erasing the entry destroys the icon, which takes it out of the tray and ends its connection.
    return icons_.erase({data.hWnd, data.uID}) > 0;
  }

 private:
  static void Update(QSystemTrayIcon& icon, const NOTIFYICONDATAA& data) {
    // Fields without their flag keep what the icon had. The length of the tip is bounded by its
    // array, in case the text fills it without a closing zero.
    if (data.uFlags & NIF_ICON) icon.setIcon(IconForName(IconName(data.hIcon)));
    if (data.uFlags & NIF_TIP)
      icon.setToolTip(QString::fromUtf8(data.szTip, static_cast<int>(strnlen(data.szTip, sizeof data.szTip))));
  }

  static void Report(HWND hwnd, UINT id, QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
      // Qt reports one activation for a whole click, so the press and the release are both sent,
      // in that order.
      case QSystemTrayIcon::Trigger:
        TrayIconMouse(hwnd, id, WM_LBUTTONDOWN);
        TrayIconMouse(hwnd, id, WM_LBUTTONUP);
        break;
      case QSystemTrayIcon::DoubleClick: TrayIconMouse(hwnd, id, WM_LBUTTONDBLCLK); break;
      case QSystemTrayIcon::Context:
        TrayIconMouse(hwnd, id, WM_RBUTTONDOWN);
        TrayIconMouse(hwnd, id, WM_RBUTTONUP);
        break;
      default: break;
    }
  }

  std::map<std::pair<HWND, UINT>, std::unique_ptr<QSystemTrayIcon>> icons_;
};

}  // namespace

TrayPeer* InstallTrayPeer() {
  static QtTrayPeer* peer = new QtTrayPeer;  // lives as long as the toolkit
  // A later call registers the same peer again, with the icons it holds.
  SetTrayPeer(peer);
  return peer;
}
