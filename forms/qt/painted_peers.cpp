// Controls drawn by the library itself: labels, panels, bevels, shapes, speed buttons.
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "forms/buttons.h"
#include "forms/extctrls.h"
#include "forms/qt/graphic_peer.h"
#include "forms/qt/qt_peer.h"
#include "forms/qt/shared_paint.h"
#include "forms/stdctrls.h"

namespace {

int TextFlags(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
  }
}

// A disabled caption looks engraved: white, and grey one pixel up and left of it.
void DrawCaption(QPainter& p, const QRect& rect, int flags, const QString& text, const TControl* c) {
  if (c->EnabledInTree()) {
    p.setPen(ToQColor(c->Font()->Color()));
    p.drawText(rect, flags, text);
    return;
  }
  p.setPen(ToQColor(clBtnHighlight));
  p.drawText(rect.translated(1, 1), flags, text);
  p.setPen(ToQColor(clBtnShadow));
  p.drawText(rect, flags, text);
}

void PaintSpeedButton(QPainter& p, const TSpeedButton* button, const QWidget* widget);

class PaintedPeer : public QtPeer {
 public:
  PaintedPeer(TControl* control, std::function<void(QPainter&)> paint)
      : QtPeer(control, new PaintedWidget(control, std::move(paint)), true) {}
  bool HostsGraphics() const override { return true; }
  // A control that its new parent can draw gives its widget up.
  bool Reparent() override {
    if (control_->DrawnByParent() && GraphicHostOf(control_->Parent())) return false;
    return QtPeer::Reparent();
  }
};

// A control that fills all of its rectangle: the toolkit need not draw what lies under it
// first, which would make each repaint of a lamp cost the whole window beneath.
std::unique_ptr<TControlPeer> MakeOpaquePeer(TControl* control, std::function<void(QPainter&)> paint) {
  auto peer = std::make_unique<PaintedPeer>(control, std::move(paint));
  peer->Widget()->setAttribute(Qt::WA_OpaquePaintEvent);
  return peer;
}

// Drawn by the parent when the control asks for it and the parent can; else in a widget of its
// own, opaque for a control that fills all of its rectangle.
std::unique_ptr<TControlPeer> MakeGraphicPeer(TControl* control,
                                              std::function<void(QPainter&)> paint,
                                              bool opaque = false, GraphicTraits traits = {}) {
  if (QWidget* host = control->DrawnByParent() ? GraphicHostOf(control->Parent()) : nullptr)
    return std::make_unique<GraphicPeer>(control, host, std::move(paint), std::move(traits));
  if (opaque) return MakeOpaquePeer(control, std::move(paint));
  return std::make_unique<PaintedPeer>(control, std::move(paint));
}

class SpeedButtonPeer : public PaintedPeer {
 public:
  explicit SpeedButtonPeer(TSpeedButton* button)
      : PaintedPeer(button, [this, button](QPainter& p) { PaintSpeedButton(p, button, Widget()); }) {
    Widget()->setAttribute(Qt::WA_Hover);
  }

 protected:
  // The speed button runs its own click in MouseUp.
  bool ClickOnRelease() const override { return false; }
};

void PaintLabel(QPainter& p, const TLabel* label) {
  if (!label->Transparent()) p.fillRect(0, 0, label->Width(), label->Height(), ToQColor(label->Color()));
  p.setFont(ToQFont(*label->Font()));
  int flags = TextFlags(label->Alignment()) | Qt::TextShowMnemonic;
  flags |= label->Layout() == tlCenter ? Qt::AlignVCenter
           : label->Layout() == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
  if (label->WordWrap()) flags |= Qt::TextWordWrap;
  const QString text =
      IsSymbolFont(*label->Font()) ? SymbolFontText(label->Caption()) : ToQText(label->Caption());
  DrawCaption(p, QRect(0, 0, label->Width(), label->Height()), flags, text, label);
}

void PaintPanel(QPainter& p, const TPanel* panel) {
  QRect rect(0, 0, panel->Width(), panel->Height());
  p.fillRect(rect, ToQColor(panel->Color()));
  if (panel->BorderStyle() == bsSingle) {
    p.setPen(ToQColor(clBlack));
    p.drawRect(rect.adjusted(0, 0, -1, -1));
    rect.adjust(1, 1, -1, -1);
  }
  if (panel->BevelOuter() != bvNone && panel->BevelOuter() != bvSpace)
    DrawFrame3D(p, rect, panel->BevelOuter() == bvRaised, panel->BevelWidth());
  else if (panel->BevelOuter() == bvSpace)
    rect.adjust(panel->BevelWidth(), panel->BevelWidth(), -panel->BevelWidth(), -panel->BevelWidth());
  rect.adjust(panel->BorderWidth(), panel->BorderWidth(), -panel->BorderWidth(), -panel->BorderWidth());
  if (panel->BevelInner() != bvNone && panel->BevelInner() != bvSpace)
    DrawFrame3D(p, rect, panel->BevelInner() == bvRaised, panel->BevelWidth());
  if (panel->Caption().empty()) return;
  p.setFont(ToQFont(*panel->Font()));
  DrawCaption(p, rect, TextFlags(panel->Alignment()) | Qt::AlignVCenter | Qt::TextShowMnemonic,
              ToQText(panel->Caption()), panel);
}

void PaintBevel(QPainter& p, const TBevel* bevel) {
  const QColor first = ToQColor(bevel->Style() == bsLowered ? clBtnShadow : clBtnHighlight);
  const QColor second = ToQColor(bevel->Style() == bsLowered ? clBtnHighlight : clBtnShadow);
  const int w = bevel->Width();
  const int h = bevel->Height();
  auto line = [&](const QColor& color, int x1, int y1, int x2, int y2) {
    p.setPen(color);
    p.drawLine(x1, y1, x2, y2);
  };
  switch (bevel->Shape()) {
    case bsBox: {
      QRect r(0, 0, w, h);
      DrawFrame3D(p, r, bevel->Style() == bsRaised, 1);
      break;
    }
    case bsFrame:
      p.setPen(first);
      p.drawRect(0, 0, w - 2, h - 2);
      p.setPen(second);
      p.drawRect(1, 1, w - 2, h - 2);
      break;
    case bsTopLine:
      line(first, 0, 0, w - 1, 0);
      line(second, 0, 1, w - 1, 1);
      break;
    case bsBottomLine:
      line(first, 0, h - 2, w - 1, h - 2);
      line(second, 0, h - 1, w - 1, h - 1);
      break;
    case bsLeftLine:
      line(first, 0, 0, 0, h - 1);
      line(second, 1, 0, 1, h - 1);
      break;
    case bsRightLine:
      line(first, w - 2, 0, w - 2, h - 1);
      line(second, w - 1, 0, w - 1, h - 1);
      break;
    case bsSpacer: break;
  }
}

// Round shapes are smoothed, and their smoothed edge reaches half a pixel past the rectangle.
bool ShapeIsRound(const TShape* shape) {
  return shape->Shape() == stEllipse || shape->Shape() == stCircle;
}

// A rectangle with a solid one-pixel outline and a solid fill covers its whole rectangle.
bool ShapeFillsRect(const TShape* shape) {
  return shape->Shape() == stRectangle && shape->Brush()->Style() == bsSolid &&
         shape->Pen()->Style() == psSolid && shape->Pen()->Width() <= 1;
}

void PaintShape(QPainter& p, const TShape* shape) {
  const TPen* pen = shape->Pen();
  // A meter's lamp: two solid fills give the same pixels as outline and fill, and cost far less
  // than stroking the outline. Filled with colours, not brushes: the painter then sets up no
  // brush for each of the two.
  if (ShapeFillsRect(shape) && shape->Width() >= 2 && shape->Height() >= 2) {
    p.fillRect(QRect(0, 0, shape->Width(), shape->Height()), ToQColor(pen->Color()));
    p.fillRect(QRect(1, 1, shape->Width() - 2, shape->Height() - 2), ToQColor(shape->Brush()->Color()));
    return;
  }
  const int penWidth = pen->Style() == psClear ? 0 : std::max(1, pen->Width());
  if (pen->Style() == psClear)
    p.setPen(Qt::NoPen);
  else
    p.setPen(SharedPen(pen->Color(), penWidth, pen->Style()));
  if (shape->Brush()->Style() == bsClear)
    p.setBrush(Qt::NoBrush);
  else
    p.setBrush(SharedBrush(shape->Brush()->Color()));
  int w = shape->Width();
  int h = shape->Height();
  int x = penWidth / 2;
  int y = penWidth / 2;
  const TShapeType type = shape->Shape();
  if (type == stSquare || type == stRoundSquare || type == stCircle) {
    const int side = std::min(w, h);
    x += (w - side) / 2;
    y += (h - side) / 2;
    w = h = side;
  }
  const QRect r(x, y, w - penWidth, h - penWidth);
  // Set for every shape: the painter goes on to the next child drawn by the same parent.
  p.setRenderHint(QPainter::Antialiasing, ShapeIsRound(shape));
  switch (type) {
    case stRoundRect:
    case stRoundSquare: p.drawRoundedRect(r, std::min(w, h) / 4.0, std::min(w, h) / 4.0); break;
    case stEllipse:
    case stCircle: p.drawEllipse(r); break;
    default: p.drawRect(r); break;
  }
}

// An etched frame whose top line the caption interrupts.
void PaintGroupBox(QPainter& p, const TGroupBox* box) {
  p.fillRect(0, 0, box->Width(), box->Height(), ToQColor(box->Color()));
  const QFont font = ToQFont(*box->Font());
  p.setFont(font);
  const QFontMetrics metrics(font);
  const int top = metrics.height() / 2;
  const int w = box->Width();
  const int h = box->Height();
  p.setPen(ToQColor(clBtnHighlight));
  p.drawRect(1, top + 1, w - 2, h - top - 2);
  p.setPen(ToQColor(clBtnShadow));
  p.drawRect(0, top, w - 2, h - top - 2);
  if (box->Caption().empty()) return;
  const QString text = ToQText(box->Caption());
  const QRect caption(8, 0, metrics.size(Qt::TextShowMnemonic, text).width(), metrics.height());
  p.fillRect(caption, ToQColor(box->Color()));
  DrawCaption(p, caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, text, box);
}

void PaintSpeedButton(QPainter& p, const TSpeedButton* button, const QWidget* widget) {
  QRect rect(0, 0, button->Width(), button->Height());
  const bool sunken = button->Down() || button->Pressed();
  const bool hot = widget->underMouse() && button->EnabledInTree();
  if (button->Down() && !button->Pressed()) {
    // A button held down shows a lighter face than a raised one.
    p.fillRect(rect, ToQColor(cl3DLight));
  } else {
    p.fillRect(rect, ToQColor(button->Color()));
  }
  if (!button->Flat() || sunken || hot) {
    if (sunken) {
      DrawFrame3D(p, rect, false, 1);
    } else if (button->Flat()) {
      DrawFrame3D(p, rect, true, 1);
    } else {
      p.setPen(ToQColor(cl3DDkShadow));
      p.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
      p.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
      rect.adjust(0, 0, -1, -1);
      DrawFrame3D(p, rect, true, 1);
    }
  }
  QRect text(0, 0, button->Width(), button->Height());
  if (sunken) text.translate(1, 1);
  p.setFont(ToQFont(*button->Font()));
  DrawCaption(p, text, Qt::AlignCenter | Qt::TextShowMnemonic, ToQText(button->Caption()), button);
}

}  // namespace

std::unique_ptr<TControlPeer> TControl::CreatePeer() {
  return std::make_unique<PaintedPeer>(
      this, [this](QPainter& p) { p.fillRect(0, 0, Width(), Height(), ToQColor(Color())); });
}

std::unique_ptr<TControlPeer> TLabel::CreatePeer() {
  return MakeGraphicPeer(this, [this](QPainter& p) { PaintLabel(p, this); });
}

std::unique_ptr<TControlPeer> TPanel::CreatePeer() {
  // A panel fills its whole rectangle before its frame: what lies under it need not be drawn.
  // Only a disabled caption's engraving may reach a pixel past it.
  return MakeGraphicPeer(this, [this](QPainter& p) { PaintPanel(p, this); }, true,
                         {[this] { return Caption().empty() || EnabledInTree(); }, [] { return true; }});
}

std::unique_ptr<TControlPeer> TBevel::CreatePeer() {
  return MakeGraphicPeer(this, [this](QPainter& p) { PaintBevel(p, this); }, false,
                         {[] { return true; }, {}});
}

std::unique_ptr<TControlPeer> TShape::CreatePeer() {
  return MakeGraphicPeer(this, [this](QPainter& p) { PaintShape(p, this); }, false,
                         {[this] { return !ShapeIsRound(this); },
                          [this] { return ShapeFillsRect(this); }});
}

std::unique_ptr<TControlPeer> TGroupBox::CreatePeer() {
  return MakeOpaquePeer(this, [this](QPainter& p) { PaintGroupBox(p, this); });
}

std::unique_ptr<TControlPeer> TSpeedButton::CreatePeer() {
  return std::make_unique<SpeedButtonPeer>(this);
}
