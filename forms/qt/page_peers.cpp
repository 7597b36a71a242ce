// Containers: page control with tab sheets, and the scroll box.
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QToolButton>

#include "forms/comctrls.h"
#include "forms/forms.h"
#include "forms/guard.h"
#include "forms/qt/qt_peer.h"

namespace {

// A tab bar whose tabs have the page control's fixed width and row height.
class FixedTabBar : public QTabBar {
 public:
  explicit FixedTabBar(TPageControl* control, QWidget* parent) : QTabBar(parent), control_(control) {}

 protected:
  // A TabWidth of zero leaves each tab as wide as its text needs. The height comes from the
  // control either way, so the tabs fill the strip that ApplyBounds sets aside for them.
  QSize tabSizeHint(int index) const override {
    QSize size = QTabBar::tabSizeHint(index);
    if (control_->TabWidth() > 0) size.setWidth(control_->TabWidth());
    size.setHeight(control_->TabRowHeight());
    return size;
  }

 private:
  TPageControl* control_;
};

// Keeps two strips for the same pages, a tab bar and a row of tool buttons, and shows one of them
// by TabStyle. Both number their tabs by position among the visible pages, not by page index: with
// pages 0, 1 and 2 and page 1 hidden, visiblePages_ is {0, 2} and tab 1 means page 2.
class PageControlPeer : public QtPeer {
 public:
  explicit PageControlPeer(TPageControl* pages)
      : QtPeer(pages, new PaintedWidget(pages, [this](QPainter& p) { PaintFrame(p); }), false),
        c_(pages),
        tabs_(new FixedTabBar(pages, Widget())),
        buttons_(new QWidget(Widget())),
        group_(new QButtonGroup(buttons_)) {
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    new QHBoxLayout(buttons_);
    buttons_->layout()->setContentsMargins(0, 0, 0, 0);
    buttons_->layout()->setSpacing(2);
    group_->setExclusive(true);
    QObject::connect(tabs_, &QTabBar::currentChanged, [this](int tab) { UserChose(tab); });
    // idClicked comes from clicks and not from setChecked, so ShowCurrent can check a button
    // without it passing for the user's choice.
    QObject::connect(group_, &QButtonGroup::idClicked, [this](int tab) { UserChose(tab); });
  }

 protected:
  void ApplyOwn(TPeerProp prop) override {
    switch (prop) {
      case TPeerProp::Items:
      case TPeerProp::Text:
      case TPeerProp::Font:
      case TPeerProp::Look:
        // Both strips are emptied and filled anew, which loses the selection, so this case runs on
        // into ShowCurrent.
        Rebuild();
        [[fallthrough]];
      case TPeerProp::Value: ShowCurrent(); break;
      default: break;
    }
  }

  void ApplyBounds() override {
    QtPeer::ApplyBounds();
    tabs_->setGeometry(0, 0, c_->Width(), c_->TabRowHeight());
    buttons_->setGeometry(0, 0, c_->Width(), c_->TabRowHeight());
  }

 private:
  bool Buttons() const { return c_->TabStyle() != tsTabs; }

  void Rebuild() {
    applying_ = true;
    // Removing and adding tabs moves the bar's current index. The blocker and applying_ keep that
    // from reaching the control as a page chosen by the user.
    const QSignalBlocker block(tabs_);
    while (tabs_->count() > 0) tabs_->removeTab(0);
    // buttons() returns a list of its own, so the loop is not disturbed when a deleted button
    // leaves the group.
    for (QAbstractButton* b : group_->buttons()) delete b;
    visiblePages_.clear();
    for (int i = 0; i < c_->PageCount(); ++i) {
      TTabSheet* page = c_->Pages(i);
      if (!page->TabVisible()) continue;
      const int tab = static_cast<int>(visiblePages_.size());
      visiblePages_.push_back(i);
      tabs_->addTab(ToQText(page->Caption()));
      auto* button = new QToolButton(buttons_);
      button->setText(ToQText(page->Caption()));
      button->setCheckable(true);
      button->setAutoRaise(c_->TabStyle() == tsFlatButtons);
      button->setFixedHeight(c_->TabRowHeight());
      if (c_->TabWidth() > 0) button->setFixedWidth(c_->TabWidth());
      // The id equals the tab's number in the bar, so UserChose serves both strips.
      group_->addButton(button, tab);
      buttons_->layout()->addWidget(button);
      button->show();
    }
    static_cast<QHBoxLayout*>(buttons_->layout())->addStretch();
    buttons_->layout()->activate();
    tabs_->setVisible(!Buttons());
    buttons_->setVisible(Buttons());
    tabs_->raise();
    buttons_->raise();
    applying_ = false;
  }

  // Looks up the tab of the active page. The result stays -1 when that page is hidden or there is
  // none; no button has that id, so the checked button is then released.
  void ShowCurrent() {
    applying_ = true;
    const QSignalBlocker block(tabs_);
    int current = -1;
    for (std::size_t tab = 0; tab < visiblePages_.size(); ++tab) {
      if (visiblePages_[tab] == c_->ActivePageIndex()) current = static_cast<int>(tab);
    }
    tabs_->setCurrentIndex(current);
    if (QAbstractButton* b = group_->button(current)) {
      b->setChecked(true);
    } else if (group_->checkedButton()) {
      // An exclusive group does not let its checked button be unchecked, so the rule is lifted for
      // this one step.
      group_->setExclusive(false);
      group_->checkedButton()->setChecked(false);
      group_->setExclusive(true);
    }
    applying_ = false;
    // This peer is built with painted false, so Apply does not repaint the widget and the frame
    // must be asked for here.
    Widget()->update();
  }

  void UserChose(int tab) {
    // The bar reports -1 when its last tab goes, so the range is checked before the lookup.
    if (applying_ || tab < 0 || tab >= static_cast<int>(visiblePages_.size())) return;
    TPageControl* pages = c_;
    const int index = visiblePages_[tab];
    RunGuarded(pages, [pages, index] { pages->UserSelect(index); });
  }

  void PaintFrame(QPainter& p) {
    if (Buttons()) return;
    const TRect r = c_->AlignRect();
    QStyleOptionTabWidgetFrame option;
    option.initFrom(Widget());
    // initFrom sets the rectangle to the whole widget, so this must follow it. The frame lies two
    // pixels outside the page area, where the sheet does not cover it: a width of 200 gives a
    // frame of 204.
    option.rect = QRect(r.Left - 2, r.Top - 2, r.Width() + 4, r.Height() + 4);
    option.shape = QTabBar::RoundedNorth;
    Widget()->style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &p, Widget());
  }

  TPageControl* c_;
  FixedTabBar* tabs_;
  QWidget* buttons_;
  QButtonGroup* group_;
  std::vector<int> visiblePages_;
};

class TabSheetPeer : public QtPeer {
 public:
  explicit TabSheetPeer(TTabSheet* sheet) : QtPeer(sheet, new QWidget, false) {
    // Fills the sheet with the palette's Window colour, which ApplyPalette takes from the control;
    // a plain child widget would let its parent show through.
    Widget()->setAutoFillBackground(true);
  }
};

// The scroll box: a Qt scroll area whose inner widget holds the children and grows with them.
class ScrollBoxPeer : public QtPeer {
 public:
  explicit ScrollBoxPeer(TScrollBox* box)
      : QtPeer(box, new QScrollArea, false), c_(box), area_(static_cast<QScrollArea*>(Widget())),
        inner_(new QWidget), sizer_(this) {
    // The area must leave the inner widget's size alone, because Fit sets it.
    area_->setWidgetResizable(false);
    area_->setWidget(inner_);
    // The box holds controls; it is no stop of Tab itself.
    area_->setFocusPolicy(Qt::NoFocus);
    inner_->installEventFilter(&sizer_);
    // valueChanged also follows setValue, so the box hears of positions set in ApplyOwn as well as
    // of the user's scrolling.
    QObject::connect(area_->horizontalScrollBar(), &QScrollBar::valueChanged,
                     [box](int v) { box->PeerScrolled(true, v); });
    QObject::connect(area_->verticalScrollBar(), &QScrollBar::valueChanged,
                     [box](int v) { box->PeerScrolled(false, v); });
  }

  // Children attach to the inner widget and so move with it when the box scrolls, while Widget()
  // stays the outer area.
  QWidget* Container() const override { return inner_; }

 protected:
  void ApplyOwn(TPeerProp prop) override {
    switch (prop) {
      case TPeerProp::Look: {
        area_->setFrameShape(c_->BorderStyle() == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
        TControlScrollBar* h = c_->HorzScrollBar();
        TControlScrollBar* v = c_->VertScrollBar();
        area_->horizontalScrollBar()->setSingleStep(h->Increment());
        area_->horizontalScrollBar()->setTracking(h->Tracking());
        area_->verticalScrollBar()->setSingleStep(v->Increment());
        area_->verticalScrollBar()->setTracking(v->Tracking());
        area_->setHorizontalScrollBarPolicy(h->Visible() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        area_->setVerticalScrollBarPolicy(v->Visible() ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        break;
      }
      case TPeerProp::Value:
        // Qt cuts the position to the bar's range: with a maximum of 300, a Position of 400
        // becomes 300.
        area_->horizontalScrollBar()->setValue(c_->HorzScrollBar()->Position());
        area_->verticalScrollBar()->setValue(c_->VertScrollBar()->Position());
        break;
      case TPeerProp::Color: {
        QPalette palette = inner_->palette();
        palette.setColor(QPalette::Window, ToQColor(c_->Color()));
        inner_->setPalette(palette);
        // The viewport shows wherever the inner widget is smaller than the box, so it needs the
        // same colour.
        area_->viewport()->setPalette(palette);
        break;
      }
      default: break;
    }
  }

 private:
  // Keeps the inner widget as large as the children's extent.
  class Sizer : public QObject {
   public:
    explicit Sizer(ScrollBoxPeer* peer) : peer_(peer) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      switch (event->type()) {
        case QEvent::ChildAdded:
          if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
          peer_->Fit();
          break;
        case QEvent::ChildRemoved:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
          // The inner widget's own moves and resizes are skipped, since they come from scrolling
          // and from Fit itself. ChildRemoved is sent to the parent, so it must pass this test.
          if (watched != peer_->inner_ || event->type() == QEvent::ChildRemoved) peer_->Fit();
          break;
        default: break;
      }
      return false;
    }

   private:
    ScrollBoxPeer* peer_;
  };

  void Fit() {
    QSize extent(0, 0);
    for (QObject* o : inner_->children()) {
      auto* child = qobject_cast<QWidget*>(o);
      // isHidden, unlike a test of isVisible, still counts the children while the box itself is
      // not on screen.
      if (!child || child->isHidden()) continue;
      // QRect::right() is the last pixel inside, hence the 1: a child at 10 with width 50 ends at
      // 59 and needs 60.
      extent = extent.expandedTo(QSize(child->geometry().right() + 1, child->geometry().bottom() + 1));
    }
    inner_->resize(extent);
  }

  TScrollBox* c_;
  QScrollArea* area_;
  QWidget* inner_;
  // Destroyed before the base class deletes the widgets, and Qt drops a destroyed filter, so Fit
  // is not called during the teardown.
  Sizer sizer_;
};

}  // namespace

std::unique_ptr<TControlPeer> TPageControl::CreatePeer() {
  return std::make_unique<PageControlPeer>(this);
}
std::unique_ptr<TControlPeer> TTabSheet::CreatePeer() { return std::make_unique<TabSheetPeer>(this); }
std::unique_ptr<TControlPeer> TScrollBox::CreatePeer() { return std::make_unique<ScrollBoxPeer>(this); }
