#include "forms/qt/icons.h"

#include <QPainter>
#include <QPixmap>
#include <map>

namespace {

constexpr int kSize = 32;

// A mixer: three fader tracks with their knobs at different heights.
QPixmap MixerIcon() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0, 0, 128));
  p.setPen(Qt::black);
  p.drawRoundedRect(1, 1, kSize - 3, kSize - 3, 4, 4);
  const int knobs[] = {8, 18, 13};
  for (int i = 0; i < 3; ++i) {
    const int x = 8 + i * 8;
    p.setPen(QPen(QColor(200, 200, 200), 2));
    p.drawLine(x, 5, x, kSize - 6);
    p.setPen(Qt::black);
    p.setBrush(QColor(255, 200, 0));
    p.drawRect(x - 3, knobs[i], 6, 5);
  }
  return pixmap;
}

// A plug-in card with its contacts.
QPixmap CardIcon() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(QColor(0, 128, 0));
  p.drawRect(2, 6, kSize - 5, 18);
  p.setBrush(QColor(255, 215, 0));
  for (int x = 5; x < kSize - 5; x += 4) p.drawRect(x, 24, 2, 4);
  p.setBrush(Qt::black);
  p.drawRect(8, 10, 8, 8);
  p.drawRect(19, 10, 8, 5);
  return pixmap;
}

QPixmap GenericIcon() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(QColor(192, 192, 192));
  p.drawRect(3, 3, kSize - 7, kSize - 7);
  p.setBrush(QColor(0, 0, 128));
  p.drawRect(3, 3, kSize - 7, 6);
  return pixmap;
}

QIcon DrawIcon(const std::string& resourceName) {
  if (resourceName == "MIXERICON") return QIcon(MixerIcon());
  if (resourceName == "MAINICON") return QIcon(CardIcon());
  return QIcon(GenericIcon());
}

}  // namespace

// Each icon is drawn once: the toolkit caches what it derives from an icon's pixmap under that
// pixmap's identity, so a pixmap drawn anew for every window would leave one more entry in that
// cache each time a window opens.
QIcon IconForName(const std::string& resourceName) {
  // Never destroyed: a pixmap may not be destroyed after the application object has gone.
  static auto* const icons = new std::map<std::string, QIcon>;
  auto it = icons->find(resourceName);
  if (it == icons->end()) it = icons->emplace(resourceName, DrawIcon(resourceName)).first;
  return it->second;
}
