/*
 * Draws forms into PNG files, finds captions that do not fit their widgets, and compares two
 * pictures. RenderToPng and ClippedCaptions both run the form's AfterConstruction first and then
 * work on the widget that WidgetOf gives for it, stopping early when there is none. For each
 * descendant widget, Caption gives the text, CaptionRoom the pixels it may take and CaptionWidth
 * the pixels it needs. ComparePngs works on files alone and shares nothing with the other two.
 */
#include "forms/render.h"

#include <algorithm>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>

#include "forms/forms.h"
#include "forms/qt/qt_peer.h"

namespace {

// The advance of the caption as laid out: "&" marks the accelerator, "&&" stands for "&".
int CaptionWidth(const QWidget* widget, const QString& caption) {
  QString shown;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // An "&" with a character after it is skipped and that character taken as it is: "&Open" gives
    // "Open" and "A && B" gives "A & B". A single "&" at the very end is kept.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return widget->fontMetrics().horizontalAdvance(shown);
}

// The width a caption may take in its control; -1 for widgets that show no caption of ours. A check
// box or radio button keeps the last column for the focus frame drawn one pixel around its caption.
int CaptionRoom(const QWidget* widget) {
  constexpr int kFocusFrame = 1;
  const QStyle* style = widget->style();
  // What the indicator, the gap after it and the focus column leave over: at a width of 100 with
  // an indicator of 13 and a gap of 4, the room is 100 - 13 - 4 - 1 = 82.
  if (qobject_cast<const QCheckBox*>(widget))
    return widget->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) -
           style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget) - kFocusFrame;
  if (qobject_cast<const QRadioButton*>(widget))
    return widget->width() - style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) -
           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget) - kFocusFrame;
  if (qobject_cast<const QPushButton*>(widget))
    return widget->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
  // A wrapping label breaks its caption over several lines, so the width of one line does not tell
  // whether it fits.
  if (const auto* label = qobject_cast<const QLabel*>(widget))
    return label->wordWrap() || label->text().isEmpty() ? -1 : widget->width();
  return -1;
}

QString Caption(const QWidget* widget) {
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  return {};
}

}  // namespace

bool RenderToPng(TForm* form, const std::string& path) {
  form->AfterConstruction();
  QWidget* widget = WidgetOf(form);
  if (!widget) return false;
  widget->ensurePolished();
  return widget->grab().save(QString::fromStdString(path), "PNG");
}

std::vector<std::string> ClippedCaptions(TForm* form) {
  form->AfterConstruction();
  QWidget* top = WidgetOf(form);
  if (!top) return {};
  std::vector<std::string> clipped;
  for (QWidget* widget : top->findChildren<QWidget*>()) {
    // Polishing applies the style's settings, which a widget never shown may still lack; it has to
    // come before the font and the style metrics are read.
    widget->ensurePolished();
    const int room = CaptionRoom(widget);
    const QString caption = Caption(widget);
    if (room < 0 || caption.isEmpty()) continue;
    const int width = CaptionWidth(widget, caption);
    // A caption exactly as wide as its room fits. The entry keeps the raw text with its "&", as in
    // "&Volume (58 > 50)".
    if (width > room)
      clipped.push_back(caption.toStdString() + " (" + std::to_string(width) + " > " + std::to_string(room) + ")");
  }
  return clipped;
}

TImageDifference ComparePngs(const std::string& path, const std::string& referencePath,
                             const std::string& diffPath) {
  // One common format lets the scan lines be read as QRgb and compared as whole values, whatever
  // the depth of the files.
  const QImage image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  const QImage reference = QImage(QString::fromStdString(referencePath)).convertToFormat(QImage::Format_RGB32);
  TImageDifference d;
  d.readable = !image.isNull() && !reference.isNull();
  d.sameSize = d.readable && image.size() == reference.size();
  if (!d.sameSize) {
    // Without a common grid the first picture's area is the count. An unreadable picture has an
    // area of 0, so the minimum of 1 keeps it from passing as equal.
    d.pixels = std::max<long>(1, static_cast<long>(image.width()) * image.height());
    return d;
  }
  // Qt images share their pixels until one is written to; scanLine detaches this copy, so
  // reference keeps its own pixels for the comparison.
  QImage marked = reference;
  // Starting at the far edges lets the first differing pixel pull left and top in.
  d.left = image.width();
  d.top = image.height();
  for (int y = 0; y < image.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
    auto* m = reinterpret_cast<QRgb*>(marked.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (a[x] == b[x]) {
        // Equal pixels go to the light half of the grey range, black to 128 and white to 128 + 127
        // = 255, so that the red ones stand out.
        m[x] = qRgb(128 + qGray(b[x]) / 2, 128 + qGray(b[x]) / 2, 128 + qGray(b[x]) / 2);
        continue;
      }
      m[x] = qRgb(255, 0, 0);
      ++d.pixels;
      d.left = std::min(d.left, x);
      d.top = std::min(d.top, y);
      // Right and bottom are exclusive: a single difference at (5, 7) gives left 5, top 7, right
      // 6, bottom 8.
      d.right = std::max(d.right, x + 1);
      d.bottom = std::max(d.bottom, y + 1);
    }
  }
  // With no difference, left and top still hold the picture's size and would lie beyond right and
  // bottom.
  if (d.pixels == 0) d.left = d.top = 0;
  if (d.pixels > 0 && !diffPath.empty()) marked.save(QString::fromStdString(diffPath), "PNG");
  return d;
}
