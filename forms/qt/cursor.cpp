/*
 * Reports the position of Qt's cursor; a null point yields 0.
 */
#include "forms/cursor.h"

#include <QCursor>

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return 0;
  const QPoint p = QCursor::pos();
  point->x = p.x();
  point->y = p.y();
  return 1;
}
