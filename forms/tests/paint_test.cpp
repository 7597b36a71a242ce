// Painting: graphic controls drawn by their parent, repaints of a part of a control, the canvas
// of Paint, and errors raised while painting.
#include <gtest/gtest.h>

#include <QBackingStore>
#include <QEventLoop>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "forms/canvas.h"
#include "forms/extctrls.h"
#include "forms/forms.h"
#include "forms/qt/qt_peer.h"
#include "forms/simulate.h"
#include "forms/stdctrls.h"
#include "forms/tests/forms_fixture.h"
#include "platform/user/user.h"

namespace {

class TParentDrawnShape : public TShape {
 public:
  using TShape::TShape;
  bool DrawnByParent() const override { return true; }
};

// Draws with every tool of the canvas, in its own coordinates.
class TCanvasShape : public TParentDrawnShape {
 public:
  using TParentDrawnShape::TParentDrawnShape;
  void Paint() override {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clRed);
    c->FillRect({0, 0, 10, 10});
    c->Pen()->SetColor(clBlue);
    c->Brush()->SetColor(clLime);
    c->Rectangle(10, 0, 20, 10);
    c->MoveTo(0, 12);
    c->LineTo(10, 12);
    // Past the control's edge: cut off.
    c->Brush()->SetColor(clYellow);
    c->FillRect({20, 14, 100, 100});
  }
};

// Counts its paints.
class TCountingShape : public TParentDrawnShape {
 public:
  using TParentDrawnShape::TParentDrawnShape;
  void Paint() override {
    ++paints;
    TParentDrawnShape::Paint();
  }
  int paints = 0;
};

class TFailingPanel : public TPanel {
 public:
  using TPanel::TPanel;
  void Paint() override { throw std::runtime_error("Zeichnen fehlgeschlagen"); }
};

// How often a window is asked to bring its repaints to the screen.
class UpdateRequestCount : public QObject {
 public:
  explicit UpdateRequestCount(QWidget* window) { window->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) ++count;
    return false;
  }
};

// The areas a widget is asked to repaint, and in how many paints.
class RepaintLog : public QObject {
 public:
  explicit RepaintLog(QWidget* widget) { widget->installEventFilter(this); }
  QRegion painted;
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    painted += static_cast<QPaintEvent*>(event)->region();
    ++paints;
    return false;
  }
};

class PaintTest : public FormsTest {
 protected:
  void SetUp() override {
    form = NewForm<TTestForm>(Application);
    panel = NewPanel(0);
  }
  void TearDown() override {
    form->Free();
    FormsTest::TearDown();
  }
  TPanel* NewPanel(int left) {
    auto* p = new TPanel(form);
    p->SetBounds(left, 0, 100, 100);
    p->SetBevelOuter(bvLowered);
    p->SetParent(form);
    return p;
  }
  template <class T>
  T* NewShape(TPanel* parent, TRect r, TColor color) {
    auto* shape = new T(form);
    shape->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    shape->Brush()->SetColor(color);
    shape->SetParent(parent);
    return shape;
  }
  static QImage Grab(TControl* control) { return WidgetOf(control)->grab().toImage(); }
  // What the window shows of a control after the repaints so far, without painting again.
  static QImage Shown(TControl* control) {
    QWidget* widget = WidgetOf(control);
    const auto* image = dynamic_cast<QImage*>(widget->window()->backingStore()->paintDevice());
    return image->copy(QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()));
  }
  // A panel drawn, with its children, by the panel it sits on.
  TPanel* NewDrawnPanel(TPanel* parent, TRect r) {
    auto* p = new TPanel(form);
    p->SetDrawnByParent(true);
    p->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    p->SetParent(parent);
    return p;
  }
  // A lowered panel at (left, 10) in parent, drawn by it, holding a column of three lamps that
  // overlap by a pixel.
  TPanel* NewMeter(std::vector<TShape*>& lamps, TPanel* parent = nullptr, int left = 10) {
    TPanel* meter = NewDrawnPanel(parent ? parent : panel, {left, 10, left + 18, 40});
    meter->SetBevelOuter(bvLowered);
    for (int i = 0; i < 3; ++i)
      lamps.push_back(NewShape<TParentDrawnShape>(meter, {1, 2 + 5 * i, 16, 8 + 5 * i}, clGray));
    return meter;
  }
  void ShowForm() {
    form->Show();
    Application->ProcessMessages();
  }

  TForm* form = nullptr;
  TPanel* panel = nullptr;
};

TEST_F(PaintTest, ShapesDrawnByTheirParentLookAsWithWindowsOfTheirOwn) {
  // Overlapping by a pixel, as the lamps of a meter do: the later one lies on top.
  const TRect first{10, 20, 40, 26};
  const TRect second{10, 16, 40, 22};
  TPanel* other = NewPanel(120);
  auto* own = NewShape<TShape>(other, first, clLime);
  NewShape<TShape>(other, second, clRed);
  auto* drawn = NewShape<TParentDrawnShape>(panel, first, clLime);
  NewShape<TParentDrawnShape>(panel, second, clRed);
  ShowForm();

  EXPECT_NE(WidgetOf(own), nullptr);
  EXPECT_EQ(WidgetOf(drawn), nullptr);
  EXPECT_EQ(Grab(panel), Grab(other));
}

TEST_F(PaintTest, AChangeRepaintsOnlyTheRectangleOfWhatChanged) {
  auto* shape = NewShape<TParentDrawnShape>(panel, {10, 20, 40, 26}, clGray);
  ShowForm();
  RepaintLog log(WidgetOf(panel));

  shape->Brush()->SetColor(clLime);
  Application->ProcessMessages();
  EXPECT_EQ(log.painted, QRegion(10, 20, 30, 6));

  log.painted = QRegion();
  panel->InvalidateRect({50, 60, 70, 65});
  Application->ProcessMessages();
  EXPECT_EQ(log.painted, QRegion(50, 60, 20, 5));

  log.painted = QRegion();
  shape->SetTop(40);
  Application->ProcessMessages();
  EXPECT_EQ(log.painted, QRegion(10, 20, 30, 6) + QRegion(10, 40, 30, 6));
  EXPECT_EQ(Grab(panel).pixelColor(20, 42), QColor(0, 255, 0));
}

TEST_F(PaintTest, CanvasDrawsInTheControlsCoordinatesAndStaysInside) {
  auto* shape = new TCanvasShape(form);
  shape->SetBounds(30, 40, 30, 20);
  shape->SetParent(panel);
  ShowForm();
  const QImage image = Grab(panel);
  auto at = [&](int x, int y) { return image.pixelColor(30 + x, 40 + y); };

  EXPECT_EQ(at(5, 5), QColor(255, 0, 0));
  EXPECT_EQ(at(10, 0), QColor(0, 0, 255));   // outline, inside the rectangle
  EXPECT_EQ(at(19, 9), QColor(0, 0, 255));
  EXPECT_EQ(at(15, 5), QColor(0, 255, 0));   // filled
  EXPECT_EQ(at(0, 12), QColor(0, 0, 255));
  EXPECT_EQ(at(9, 12), QColor(0, 0, 255));
  EXPECT_NE(at(10, 12), QColor(0, 0, 255));  // the line's end point is left out
  EXPECT_EQ(at(29, 19), QColor(255, 255, 0));
  EXPECT_EQ(image.pixelColor(61, 61), image.pixelColor(70, 70));  // nothing past the edge

  // Outside Paint the canvas draws nowhere: neither on the screen nor at the next repaint.
  EXPECT_FALSE(shape->Canvas()->Drawing());
  const QImage shown = Shown(panel);
  shape->Canvas()->Brush()->SetColor(clFuchsia);
  shape->Canvas()->FillRect({0, 0, 5, 5});
  Application->ProcessMessages();
  EXPECT_EQ(Shown(panel), shown);
  EXPECT_EQ(Grab(panel), image);
}

TEST_F(PaintTest, AnErrorInPaintReachesTheErrorBox) {
  auto* failing = new TFailingPanel(form);
  failing->SetBounds(0, 0, 50, 50);
  failing->SetParent(panel);
  ShowForm();
  ASSERT_FALSE(boxes_.boxes().empty());
  EXPECT_NE(boxes_.boxes().front().text.find("Zeichnen fehlgeschlagen"), std::string::npos);
}

TEST_F(PaintTest, TheMouseReachesTheShapeUnderItWithItsOwnCoordinates) {
  auto* shape = NewShape<TParentDrawnShape>(panel, {10, 20, 40, 26}, clGray);
  std::vector<std::string> seen;
  shape->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    seen.push_back("shape down " + std::to_string(x) + "," + std::to_string(y));
  };
  shape->OnClick = [&](TObject*) { seen.push_back("shape click"); };
  panel->OnClick = [&](TObject*) { seen.push_back("panel click"); };
  ShowForm();

  SimulateClick(shape, 5, 3);
  SimulateClick(panel, 60, 60);
  shape->SetVisible(false);
  SimulateClick(panel, 15, 23);
  EXPECT_EQ(seen, (std::vector<std::string>{"shape down 5,3", "shape click", "panel click",
                                            "panel click"}));
}

TEST_F(PaintTest, AShapeDrawnByItsParentGetsAWindowWhereTheParentCannotDrawIt) {
  auto* shape = NewShape<TParentDrawnShape>(panel, {10, 20, 40, 26}, clGray);
  ShowForm();
  EXPECT_EQ(WidgetOf(shape), nullptr);
  shape->SetParent(form);
  EXPECT_NE(WidgetOf(shape), nullptr);
  shape->SetParent(panel);
  EXPECT_EQ(WidgetOf(shape), nullptr);
  Application->ProcessMessages();
  EXPECT_EQ(Grab(panel).pixelColor(20, 22), QColor(128, 128, 128));
}

TEST_F(PaintTest, APanelDrawnByItsParentDrawsItsChildrenInTheParentsWindow) {
  std::vector<TShape*> lamps;
  TPanel* meter = NewMeter(lamps);
  // The same column in a panel of its own, in a panel that cannot draw it.
  TPanel* other = NewPanel(120);
  auto* own = new TPanel(form);
  own->SetBounds(10, 10, 18, 30);
  own->SetBevelOuter(bvLowered);
  own->SetParent(other);
  for (int i = 0; i < 3; ++i)
    NewShape<TParentDrawnShape>(own, {1, 2 + 5 * i, 16, 8 + 5 * i}, clGray);
  ShowForm();

  EXPECT_EQ(WidgetOf(meter), nullptr);
  EXPECT_EQ(WidgetOf(lamps[0]), nullptr);
  EXPECT_EQ(Grab(panel), Grab(other));

  RepaintLog log(WidgetOf(panel));
  lamps[1]->Brush()->SetColor(clLime);
  Application->ProcessMessages();
  EXPECT_EQ(log.painted, QRegion(11, 17, 15, 6));
  EXPECT_EQ(Shown(panel), Grab(panel));

  meter->SetLeft(40);
  meter->SetVisible(false);
  Application->ProcessMessages();
  EXPECT_EQ(Grab(panel).pixelColor(45, 20), Grab(panel).pixelColor(80, 80));
  meter->SetVisible(true);
  lamps[0]->Brush()->SetColor(clRed);
  Application->ProcessMessages();
  EXPECT_EQ(Grab(panel).pixelColor(45, 14), QColor(255, 0, 0));
  EXPECT_EQ(Shown(panel), Grab(panel));
}

// A rectangle with a solid one-pixel outline, the shape of every lamp: the outline takes the
// rectangle's edge pixels and the fill all others, at every size.
TEST_F(PaintTest, ASolidRectangleDrawsItsOutlineOnItsEdgeAndItsFillInside) {
  const struct {
    int width, height, penWidth;
  } cases[] = {{16, 6, 1}, {16, 6, 0}, {3, 3, 1}, {2, 5, 1}, {5, 2, 1}, {2, 2, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " pen " + std::to_string(c.penWidth));
    auto* lamp = NewShape<TParentDrawnShape>(panel, {20, 20, 20 + c.width, 20 + c.height}, clLime);
    lamp->Pen()->SetColor(clBlue);
    lamp->Pen()->SetWidth(c.penWidth);
    ShowForm();
    const QImage image = Grab(panel);
    for (int y = -1; y <= c.height; ++y) {
      for (int x = -1; x <= c.width; ++x) {
        const QColor shown = image.pixelColor(20 + x, 20 + y);
        const bool outside = x < 0 || y < 0 || x >= c.width || y >= c.height;
        const bool edge = x == 0 || y == 0 || x == c.width - 1 || y == c.height - 1;
        if (outside) {
          EXPECT_NE(shown, QColor(0, 0, 255)) << x << "," << y;
        } else {
          EXPECT_EQ(shown, edge ? QColor(0, 0, 255) : QColor(0, 255, 0)) << x << "," << y;
        }
      }
    }
    lamp->Free();
  }
}

// A scale behind two meters is not drawn again when lamps of both meters change; where a change
// reaches past the meters it is.
TEST_F(PaintTest, AControlUnderMetersIsNotRedrawnForTheirLamps) {
  auto* scale = new TCountingShape(form);
  scale->SetBounds(0, 12, 60, 20);
  scale->SetParent(panel);
  std::vector<TShape*> lamps;
  NewMeter(lamps);  // at x 10..27
  TPanel* second = NewDrawnPanel(panel, {32, 10, 50, 40});
  second->SetBevelOuter(bvLowered);
  TShape* other = NewShape<TParentDrawnShape>(second, {1, 2, 16, 8}, clGray);
  ShowForm();
  ASSERT_EQ(panel->Controls(0), scale);

  scale->paints = 0;
  lamps[0]->Brush()->SetColor(clLime);
  other->Brush()->SetColor(clRed);
  Application->ProcessMessages();
  EXPECT_EQ(scale->paints, 0);
  EXPECT_EQ(Shown(panel), Grab(panel));

  second->SetLeft(40);  // uncovers part of the scale
  Application->ProcessMessages();
  EXPECT_GT(scale->paints, 0);
  EXPECT_EQ(Shown(panel), Grab(panel));
}

// A label is drawn by the panel it sits on, under a lamp placed after it, and a change of that
// lamp leaves the label hidden there; beside the lamp the label shows.
TEST_F(PaintTest, ALabelIsDrawnByItsPanelUnderTheControlsAfterIt) {
  auto* label = new TLabel(form);
  label->SetAutoSize(false);
  label->SetBounds(0, 10, 60, 16);
  label->SetCaption("-----");
  label->SetTransparent(false);
  label->SetColor(clRed);
  label->SetParent(panel);
  TShape* lamp = NewShape<TParentDrawnShape>(panel, {10, 8, 30, 28}, clLime);
  ShowForm();
  EXPECT_EQ(WidgetOf(label), nullptr);

  lamp->Brush()->SetColor(clBlue);
  Application->ProcessMessages();
  const QImage shown = Shown(panel);
  EXPECT_EQ(shown.pixelColor(20, 18), QColor(0, 0, 255));
  EXPECT_EQ(shown.pixelColor(55, 24), QColor(255, 0, 0));
  EXPECT_EQ(shown, Grab(panel));
}

// After the panel was drawn once, every change of which children it draws, where and in which
// order, shows at the next repaint of a lamp's area.
TEST_F(PaintTest, ChangesOfWhatAPanelDrawsShowAfterItWasDrawn) {
  const struct {
    const char* change;
    std::function<void(TShape* below, TShape* above)> apply;
    QColor atTheLamp;
  } cases[] = {
      {"the upper shape hidden", [](TShape*, TShape* above) { above->SetVisible(false); }, QColor(0, 255, 0)},
      {"the lower shape brought to the front", [](TShape* below, TShape*) { below->BringToFront(); },
       QColor(0, 255, 0)},
      {"the upper shape moved away", [](TShape*, TShape* above) { above->SetLeft(60); }, QColor(0, 255, 0)},
      {"the upper shape freed", [](TShape*, TShape* above) { above->Free(); }, QColor(0, 255, 0)},
      {"a shape added on top",
       [this](TShape*, TShape*) { NewShape<TParentDrawnShape>(panel, {10, 10, 30, 30}, clBlue); },
       QColor(0, 0, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    TPanel* host = NewPanel(0);
    std::swap(panel, host);
    auto* below = NewShape<TParentDrawnShape>(panel, {10, 10, 30, 30}, clLime);
    auto* above = NewShape<TParentDrawnShape>(panel, {10, 10, 30, 30}, clRed);
    ShowForm();
    ASSERT_EQ(Grab(panel).pixelColor(20, 20), QColor(255, 0, 0));
    c.apply(below, above);
    Application->ProcessMessages();
    EXPECT_EQ(Shown(panel).pixelColor(20, 20), c.atTheLamp);
    EXPECT_EQ(Shown(panel), Grab(panel));
    std::swap(panel, host);
    host->Free();
  }
}

// Under lamps that cover their rectangles the panel's own look is left undrawn; what the window
// shows after each change must still be what a full repaint draws.
TEST_F(PaintTest, RepaintsOfPartsOfAPanelDrawnByItsParentMatchAFullRepaint) {
  std::vector<TShape*> lamps;
  NewMeter(lamps);
  ShowForm();
  const struct {
    int lamp;
    TColor color;
    TShapeType shape;
  } changes[] = {{0, clLime, stRectangle}, {1, clRed, stRectangle}, {2, clLime, stEllipse},
                 {1, clGray, stRectangle}, {2, clRed, stRoundRect}, {0, clBlue, stRectangle}};
  for (const auto& change : changes) {
    lamps[change.lamp]->SetShape(change.shape);
    lamps[change.lamp]->Brush()->SetColor(change.color);
    Application->ProcessMessages();
    EXPECT_EQ(Shown(panel), Grab(panel)) << "lamp " << change.lamp;
  }
}

// A meter in a panel of a pair, both drawn by the panel under them, as in a mixer's strip: a
// lamp's change repaints the lamp alone, in the one window, and the pair's guide line behind the
// meter stays hidden there.
TEST_F(PaintTest, PanelsDrawnByTheirParentsInTurnRepaintOnlyTheLampThatChanged) {
  TPanel* pair = NewDrawnPanel(panel, {5, 5, 65, 65});
  auto* guide = new TCountingShape(form);
  guide->SetBounds(0, 22, 60, 3);
  guide->SetParent(pair);
  std::vector<TShape*> lamps;
  NewMeter(lamps, pair);
  ShowForm();
  EXPECT_EQ(WidgetOf(pair), nullptr);

  RepaintLog log(WidgetOf(panel));
  const struct {
    int lamp;
    TColor color;
  } changes[] = {{0, clLime}, {1, clRed}, {2, clLime}, {1, clGray}};
  for (const auto& change : changes) {
    log.painted = QRegion();
    guide->paints = 0;
    lamps[change.lamp]->Brush()->SetColor(change.color);
    Application->ProcessMessages();
    // The lamp at (16, 17 + 5 * lamp) in panel.
    EXPECT_EQ(log.painted.boundingRect(), QRect(16, 17 + 5 * change.lamp, 15, 6)) << "lamp " << change.lamp;
    EXPECT_EQ(guide->paints, 0) << "lamp " << change.lamp;
    EXPECT_EQ(Shown(panel), Grab(panel)) << "lamp " << change.lamp;  // Grab paints everything again
  }
}

// Lamps changed by handlers of queued messages paint once, after the last of those messages, with
// neighbouring lamps of a column joined, also in two widgets of one window; in a handler that
// waits in a loop of its own they paint before it waits.
TEST_F(PaintTest, LampsChangedByQueuedMessagesPaintOnceTheQueueIsEmpty) {
  constexpr UINT kLight = WM_USER + 100;  // wParam: lamp; lParam: 0 this meter, 1 the other's
  constexpr UINT kLightAndWait = WM_USER + 101;
  std::vector<TShape*> lamps[2];
  NewMeter(lamps[0]);
  TPanel* other = NewPanel(110);
  NewMeter(lamps[1], other);
  RepaintLog* log = nullptr;
  QRegion paintedBeforeWaitEnded;
  form->SetMessageHandler(kLight, [&](TMessage& m) { lamps[m.LParam][m.WParam]->Brush()->SetColor(clLime); });
  form->SetMessageHandler(kLightAndWait, [&](TMessage& m) {
    lamps[0][m.WParam]->Brush()->SetColor(clRed);
    QEventLoop wait;
    QTimer::singleShot(20, &wait, &QEventLoop::quit);
    wait.exec();
    paintedBeforeWaitEnded = log->painted;
  });
  ShowForm();
  RepaintLog painted(WidgetOf(panel));
  RepaintLog otherPainted(WidgetOf(other));
  log = &painted;

  PostMessageA(form->Handle(), kLight, 0, 0);
  PostMessageA(form->Handle(), kLight, 2, 1);
  PostMessageA(form->Handle(), kLight, 1, 0);
  Application->ProcessMessages();
  EXPECT_EQ(painted.paints, 1);
  EXPECT_EQ(otherPainted.paints, 1);
  // Lamps 0 and 1 at (11, 12) and (11, 17) in their panel, 15 by 6, sharing a row of pixels.
  EXPECT_EQ(painted.painted, QRegion(11, 12, 15, 11));
  EXPECT_EQ(otherPainted.painted, QRegion(11, 22, 15, 6));
  EXPECT_EQ(Shown(panel), Grab(panel));
  EXPECT_EQ(Shown(other), Grab(other));

  painted.painted = QRegion();
  PostMessageA(form->Handle(), kLightAndWait, 2, 0);
  Application->ProcessMessages();
  EXPECT_EQ(paintedBeforeWaitEnded, QRegion(11, 22, 15, 6));
  EXPECT_EQ(Shown(panel), Grab(panel));
}

// Lamps of several meters changed together, columns of different heights and a column with a
// gap: the window repaints exactly their rectangles, in one paint, and shows what a full
// repaint draws.
TEST_F(PaintTest, LampsOfManyMetersChangedTogetherRepaintExactlyTheirRectangles) {
  constexpr UINT kLight = WM_USER + 100;
  constexpr int kLefts[] = {5, 30, 55, 80};
  std::vector<TShape*> lamps[4];
  for (int m = 0; m < 4; ++m) NewMeter(lamps[m], panel, kLefts[m]);
  const struct {
    int meter;
    int lamp;
  } changes[] = {{0, 0}, {0, 1}, {1, 2}, {2, 0}, {2, 2}, {3, 1}, {3, 2}};
  form->SetMessageHandler(kLight, [&](TMessage&) {
    for (const auto& change : changes) lamps[change.meter][change.lamp]->Brush()->SetColor(clLime);
  });
  ShowForm();
  RepaintLog painted(WidgetOf(panel));

  PostMessageA(form->Handle(), kLight, 0, 0);
  Application->ProcessMessages();
  QRegion expected;
  for (const auto& change : changes) expected += QRect(kLefts[change.meter] + 1, 12 + 5 * change.lamp, 15, 6);
  EXPECT_EQ(painted.paints, 1);
  EXPECT_EQ(painted.painted, expected);
  EXPECT_EQ(Shown(panel), Grab(panel));
}

TEST_F(PaintTest, TheMouseReachesAShapeInAPanelDrawnByItsParent) {
  std::vector<TShape*> lamps;
  TPanel* meter = NewMeter(lamps);
  std::vector<std::string> seen;
  lamps[0]->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    seen.push_back("lamp down " + std::to_string(x) + "," + std::to_string(y));
  };
  meter->OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, int x, int y) {
    seen.push_back(std::string(button == mbRight ? "meter right " : "meter down ") +
                   std::to_string(x) + "," + std::to_string(y));
  };
  panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) {
    seen.push_back("panel down");
  };
  ShowForm();

  SimulateClick(panel, 13, 14);   // lamp 0, at (1, 2) in the meter
  SimulateClick(panel, 11, 36);   // the meter below its lamps
  SimulateClick(panel, 13, 19, mbRight);   // lamp 1 takes no right click: the meter's
  SimulateClick(panel, 60, 60);
  EXPECT_EQ(seen, (std::vector<std::string>{"lamp down 2,2", "meter down 1,26",
                                            "meter right 3,9", "panel down"}));
}


// A change of a control scrolled out of view asks its window for no repaint; scrolled into view,
// the control shows as it is now.
TEST_F(PaintTest, AChangeOutOfViewAsksForNoRepaintAndShowsOnceScrolledIntoView) {
  auto* box = new TScrollBox(form);
  box->SetBorderStyle(bsNone);
  box->SetBounds(110, 0, 200, 120);
  box->SetParent(form);
  auto* strip = new TPanel(form);
  strip->SetBounds(0, 0, 600, 100);
  strip->SetParent(box);
  TShape* near = NewShape<TParentDrawnShape>(strip, {10, 10, 30, 30}, clGray);
  TShape* far = NewShape<TParentDrawnShape>(strip, {450, 10, 470, 30}, clGray);
  ShowForm();
  QWidget* host = WidgetOf(strip);
  UpdateRequestCount requests(host->window());

  far->Brush()->SetColor(clBlue);
  Application->ProcessMessages();
  EXPECT_EQ(requests.count, 0);
  near->Brush()->SetColor(clBlue);
  Application->ProcessMessages();
  EXPECT_EQ(requests.count, 1);

  box->HorzScrollBar()->SetPosition(400);
  Application->ProcessMessages();
  EXPECT_EQ(Shown(strip).pixelColor(460, 20), QColor(0, 0, 255));
}

// Whether this process has the font file mapped (the toolkit maps the file of every face it uses).
bool FontFileMapped(const std::string& file) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(file) != std::string::npos) return true;
  }
  return false;
}

// A window closed for good lets go of the faces that only it drew with (the tray program would
// otherwise keep every font it ever showed), and the windows that stay draw their text as before.
TEST_F(PaintTest, AFreedWindowLetsGoOfTheFontsOnlyItDrewWith) {
  const std::string face = "LiberationSans-BoldItalic.ttf";
  auto* stays = new TLabel(form);
  stays->SetCaption("Analog Inputs");
  stays->SetParent(panel);
  ShowForm();
  const QImage before = Shown(panel);
  ASSERT_FALSE(FontFileMapped(face));

  auto* other = NewForm<TTestForm>(Application);
  auto* label = new TLabel(other);
  label->Font()->SetName("Liberation Sans");
  label->Font()->SetStyle(fsBold | fsItalic);
  label->SetCaption("Karte #1");
  label->SetParent(other);
  other->Show();
  Application->ProcessMessages();
  ASSERT_TRUE(FontFileMapped(face)) << "the face is not installed";

  other->Free();
  Application->ProcessMessages();
  EXPECT_FALSE(FontFileMapped(face));
  panel->Invalidate();
  Application->ProcessMessages();
  EXPECT_EQ(Shown(panel), before);
}

}  // namespace
