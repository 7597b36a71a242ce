#include "forms/qt/classic_style.h"

#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace {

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
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

QStyle* CreateClassicStyle() { return new ClassicStyle; }
