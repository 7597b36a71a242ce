// The yardstick of the manager's start: a bare Qt program that puts a drawn icon with a tip into
// the notification area and waits there, with nothing of ours in between.
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  {
    QPainter p(&pixmap);
    p.setBrush(QColor(0, 0, 128));
    p.drawRoundedRect(1, 1, 29, 29, 4, 4);
  }
  QSystemTrayIcon icon{QIcon(pixmap)};
  icon.setToolTip("bare tray");
  icon.show();
  return app.exec();
}
