/*
 * Moves the focus between a window's widgets by their position on screen. The stops are collected
 * anew at each call, so widgets moved, hidden or disabled in the meantime count as they are now.
 */
#include "forms/qt/tab_order.h"

#include <QWidget>
#include <algorithm>
#include <utility>

namespace {

// The widgets that take the focus by Tab under parent, each container's before the next sibling's.
void CollectInReadingOrder(const QWidget* parent, QList<QWidget*>& stops) {
  QList<QWidget*> children;
  for (QObject* object : parent->children()) {
    auto* child = qobject_cast<QWidget*>(object);
    if (child && !child->isWindow() && !child->isHidden()) children.append(child);
  }
  // Upper edges are compared to the pixel: y 10 comes before y 11 even when it lies farther right.
  // Widgets at the same place keep their child order.
  std::stable_sort(children.begin(), children.end(), [](const QWidget* a, const QWidget* b) {
    return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
  });
  for (QWidget* child : children) {
    if (child->isEnabled() && (child->focusPolicy() & Qt::TabFocus) && !child->focusProxy()) stops.append(child);
    CollectInReadingOrder(child, stops);
  }
}

}  // namespace

bool MoveFocusInReadingOrder(QWidget* window, bool next) {
  QList<QWidget*> stops;
  CollectInReadingOrder(window, stops);
  if (stops.isEmpty()) return false;
  const qsizetype at = stops.indexOf(window->focusWidget());
  qsizetype to = 0;
  // A focus outside the stops gives -1 and starts at an end. Going back adds size - 1 so that the
  // remainder stays positive: with 5 stops, 0 goes to (0 + 4) % 5 = 4.
  if (at < 0)
    to = next ? 0 : stops.size() - 1;
  else
    to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
  stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}
