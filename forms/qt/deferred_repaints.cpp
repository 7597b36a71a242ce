#include "forms/qt/deferred_repaints.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

#include "forms/qt_bridge.h"

namespace {

struct WaitingRepaint {
  QPointer<QWidget> widget;
  std::vector<QRect> areas;
};

// The thread of the windows only.
int deferringDepth = 0;
std::vector<WaitingRepaint> waiting;

// Joined in pairs, then the pairs in pairs: adding columns one by one to a region would rework
// all of it at each step, where columns of different heights make it many bands.
QRegion United(std::vector<QRegion>& parts) {
  for (std::size_t step = 1; step < parts.size(); step *= 2) {
    for (std::size_t i = 0; i + step < parts.size(); i += 2 * step) parts[i] = parts[i].united(parts[i + step]);
  }
  return parts.front();
}

// Rectangles of one column that touch or overlap (the lamps of a meter) join into one: the
// region the widget repaints then holds a rectangle or two per meter, not one per lamp.
QRegion JoinedColumns(std::vector<QRect>& areas) {
  std::sort(areas.begin(), areas.end(), [](const QRect& a, const QRect& b) {
    return std::make_tuple(a.left(), a.right(), a.top()) < std::make_tuple(b.left(), b.right(), b.top());
  });
  std::vector<QRegion> parts;
  QRect column = areas.front();
  for (std::size_t i = 1; i < areas.size(); ++i) {
    const QRect& area = areas[i];
    if (area.left() == column.left() && area.right() == column.right() && area.top() <= column.bottom() + 1) {
      column.setBottom(std::max(column.bottom(), area.bottom()));
      continue;
    }
    parts.emplace_back(column);
    column = area;
  }
  parts.emplace_back(column);
  return United(parts);
}

}  // namespace

bool DeferRepaint(QWidget* widget, const QRect& area) {
  if (deferringDepth == 0) return false;
  if (area.isEmpty()) return true;
  auto it = std::find_if(waiting.begin(), waiting.end(), [&](const WaitingRepaint& w) { return w.widget == widget; });
  if (it == waiting.end()) it = waiting.insert(waiting.end(), WaitingRepaint{widget, {}});
  it->areas.push_back(area);
  return true;
}

namespace qt_bridge {

DeferringRepaints::DeferringRepaints() { ++deferringDepth; }

DeferringRepaints::~DeferringRepaints() { --deferringDepth; }

void FlushRepaints() {
  // Repaints that a paint asks for go to the next flush.
  std::vector<WaitingRepaint> due = std::exchange(waiting, {});
  for (auto it = due.begin(); it != due.end(); ++it) {
    QWidget* widget = it->widget;
    if (!widget) continue;
    // A window paints all its marked widgets when one of them repaints at once, and brings them
    // to the screen together: the others of a window are only marked.
    const bool moreOfWindow = std::any_of(std::next(it), due.end(), [&](const WaitingRepaint& later) {
      return later.widget && later.widget->window() == widget->window();
    });
    if (moreOfWindow)
      widget->update(JoinedColumns(it->areas));
    else
      widget->repaint(JoinedColumns(it->areas));
  }
}

}  // namespace qt_bridge
