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

using Span = std::pair<int, int>;  // left, right

// The pieces of rects that reach across the whole band top..bottom, sorted, with those that
// overlap or touch joined.
void SpansOfBand(const std::vector<QRect>& rects, int top, int bottom, std::vector<Span>& spans) {
  spans.clear();
  for (const QRect& rect : rects) {
    if (rect.top() <= top && bottom <= rect.bottom()) spans.emplace_back(rect.left(), rect.right());
  }
  std::sort(spans.begin(), spans.end());
  std::size_t joined = 0;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first <= spans[joined].second + 1)
      spans[joined].second = std::max(spans[joined].second, spans[i].second);
    else
      spans[++joined] = spans[i];
  }
  if (!spans.empty()) spans.resize(joined + 1);
}

// The region of rectangles that may overlap, laid out as the toolkit keeps a region (bands
// sorted by top, their pieces by left, apart; neighbouring bands with the same pieces joined)
// and handed over whole. Uniting the columns one by one reworked the whole region at each
// step, where columns of different heights make it many bands.
QRegion Banded(const std::vector<QRect>& rects) {
  std::vector<int> edges;
  for (const QRect& rect : rects) {
    edges.push_back(rect.top());
    edges.push_back(rect.bottom() + 1);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<QRect> bands;
  std::vector<Span> spans;
  std::vector<Span> previous;
  std::size_t previousFirst = 0;
  for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
    const int top = edges[i];
    const int bottom = edges[i + 1] - 1;
    SpansOfBand(rects, top, bottom, spans);
    if (!spans.empty() && spans == previous && bands.back().bottom() + 1 == top) {
      for (std::size_t k = previousFirst; k < bands.size(); ++k) bands[k].setBottom(bottom);
      continue;
    }
    previousFirst = bands.size();
    for (const Span& span : spans) bands.emplace_back(QPoint(span.first, top), QPoint(span.second, bottom));
    previous.swap(spans);
  }
  QRegion region;
  region.setRects(bands.data(), static_cast<int>(bands.size()));
  return region;
}

// Rectangles of one column that touch or overlap (the lamps of a meter) join into one: the
// region the widget repaints then holds a rectangle or two per meter, not one per lamp.
QRegion JoinedColumns(std::vector<QRect>& areas) {
  std::sort(areas.begin(), areas.end(), [](const QRect& a, const QRect& b) {
    return std::make_tuple(a.left(), a.right(), a.top()) < std::make_tuple(b.left(), b.right(), b.top());
  });
  std::vector<QRect> columns;
  QRect column = areas.front();
  for (std::size_t i = 1; i < areas.size(); ++i) {
    const QRect& area = areas[i];
    if (area.left() == column.left() && area.right() == column.right() && area.top() <= column.bottom() + 1) {
      column.setBottom(std::max(column.bottom(), area.bottom()));
      continue;
    }
    columns.push_back(column);
    column = area;
  }
  columns.push_back(column);
  return Banded(columns);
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
