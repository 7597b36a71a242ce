#include "forms/render.h"

#include <QPixmap>
#include <QWidget>

#include "forms/forms.h"
#include "forms/qt/qt_peer.h"

bool RenderToPng(TForm* form, const std::string& path) {
  form->AfterConstruction();
  QWidget* widget = WidgetOf(form);
  if (!widget) return false;
  widget->ensurePolished();
  return widget->grab().save(QString::fromStdString(path), "PNG");
}
