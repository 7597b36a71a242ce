#include "forms/qt/classic_style.h"

#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <vector>

namespace {

bool IsArrow(QStyle::PrimitiveElement element) {
  switch (element) {
    case QStyle::PE_IndicatorArrowUp:
    case QStyle::PE_IndicatorArrowDown:
    case QStyle::PE_IndicatorArrowLeft:
    case QStyle::PE_IndicatorArrowRight: return true;
    default: return false;
  }
}

// The first palette seen with these colours and this colour group (a disabled control's arrow is
// grey, an enabled one's black; equal palettes may stand in different groups). The base style
// keeps the arrows it draws in the toolkit's pixmap cache under the palette's identity, and every
// widget's palette is a copy of its own: without this, each window that opens adds its scroll
// bars' arrows (and their keys) to the cache, though they look the same as the last window's.
const QPalette& SharedPalette(const QPalette& palette) {
  static auto* const seen = new std::vector<QPalette>;  // a few: one per colour scheme in use
  for (const QPalette& p : *seen) {
    if (p == palette && p.currentColorGroup() == palette.currentColorGroup()) return p;
  }
  return seen->emplace_back(palette);
}

class ClassicStyle : public QProxyStyle {
 public:
  ClassicStyle() : QProxyStyle(QStyleFactory::create("Windows")) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight: return kIndicatorSize;
      case PM_CheckBoxLabelSpacing:
      case PM_RadioButtonLabelSpacing: return kIndicatorTextGap;
      default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }

  // The default button keeps its heavy black border whichever control has the focus: its bevel
  // goes inside the border instead of over it.
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element == CE_PushButtonBevel && button && (button->features & QStyleOptionButton::DefaultButton)) {
      QStyleOptionButton inside = *button;
      inside.features |= QStyleOptionButton::AutoDefaultButton;
      QProxyStyle::drawControl(element, &inside, painter, widget);
      return;
    }
    if ((element == CE_CheckBox || element == CE_RadioButton) && button && !button->text.isEmpty() &&
        (button->state & State_HasFocus)) {
      DrawWithCaptionFocus(element, *button, painter, widget);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  // A check box or radio button frames its caption one pixel out; the toolkit's three pixels run
  // past the right edge of a caption that nearly fills its control, onto its last letter.
  void DrawWithCaptionFocus(ControlElement element, const QStyleOptionButton& button, QPainter* painter,
                            const QWidget* widget) const {
    QStyleOptionButton unfocused = button;
    unfocused.state &= ~State_HasFocus;
    QProxyStyle::drawControl(element, &unfocused, painter, widget);
    const QRect room =
        subElementRect(element == CE_CheckBox ? SE_CheckBoxContents : SE_RadioButtonContents, &button, widget);
    const QRect caption = itemTextRect(button.fontMetrics, room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                                       true, button.text);
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(button);
    focus.rect = caption.adjusted(-1, -1, 1, 1).intersected(button.rect);
    drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (option && IsArrow(element)) {
      QStyleOption shared = *option;  // an arrow reads nothing beyond the base option
      shared.palette = SharedPalette(option->palette);
      QProxyStyle::drawPrimitive(element, &shared, painter, widget);
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

QStyle* CreateClassicStyle() { return new ClassicStyle; }
