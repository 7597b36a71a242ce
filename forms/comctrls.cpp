/*
 * Holds the values behind track bars, progress bars and tabbed pages; setters keep them in range
 * and tell the peer whether look, value or items changed. A sheet and its page control point at
 * each other: SetParent joins them through InsertPage, and RemovePage parts them. A user's choice
 * of tab enters by UserSelect, which asks OnChanging and fires OnChange, while SetActivePage
 * itself fires neither.
 */
#include "forms/comctrls.h"

#include <algorithm>

#include "forms/peer.h"

// ---- TTrackBar ----

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 45); }

void TTrackBar::LookChanged() { Changed(TPeerProp::Look); }

void TTrackBar::SetMin(int min) {
  if (min == min_) return;
  min_ = min;
  // The other end moves along, because std::clamp needs min_ <= max_. With a range of 0 to 10 and
  // position 4, SetMin(20) leaves 20 to 20 and position 20. OnChange does not fire for a position
  // moved this way.
  if (max_ < min_) max_ = min_;
  position_ = std::clamp(position_, min_, max_);
  LookChanged();
}

void TTrackBar::SetMax(int max) {
  if (max == max_) return;
  max_ = max;
  if (min_ > max_) min_ = max_;
  position_ = std::clamp(position_, min_, max_);
  LookChanged();
}

void TTrackBar::SetPosition(int position) {
  position = std::clamp(position, min_, max_);
  if (position != position_) {
    position_ = position;
    Changed(TPeerProp::Value);
  }
  // Fires even when the position stays the same, unlike the peer's notice above; only loading
  // keeps it silent.
  if (!Loading() && OnChange) OnChange(this);
}

void TTrackBar::SetPageSize(int size) {
  if (size == pageSize_) return;
  pageSize_ = size;
  LookChanged();
}

void TTrackBar::SetLineSize(int size) {
  if (size == lineSize_) return;
  lineSize_ = size;
  LookChanged();
}

void TTrackBar::SetFrequency(int frequency) {
  if (frequency == frequency_) return;
  frequency_ = frequency;
  LookChanged();
}

void TTrackBar::SetOrientation(TTrackBarOrientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  LookChanged();
}

void TTrackBar::SetTickMarks(TTickMark marks) {
  if (marks == tickMarks_) return;
  tickMarks_ = marks;
  LookChanged();
}

void TTrackBar::SetTickStyle(TTickStyle style) {
  if (style == tickStyle_) return;
  tickStyle_ = style;
  LookChanged();
}

// ---- TProgressBar ----

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 16); }

void TProgressBar::SetMin(int min) {
  if (min == min_) return;
  min_ = min;
  position_ = std::max(position_, min_);
  Changed(TPeerProp::Look);
}

void TProgressBar::SetMax(int max) {
  if (max == max_) return;
  max_ = max;
  position_ = std::min(position_, max_);
  Changed(TPeerProp::Look);
}

void TProgressBar::SetPosition(int position) {
  // SetMin and SetMax do not move each other's end here, so the upper bound is raised to min_ to
  // keep the clamp valid: with min 50 and max 20 every position becomes 50.
  position = std::clamp(position, min_, std::max(min_, max_));
  if (position == position_) return;
  position_ = position;
  Changed(TPeerProp::Value);
}

// ---- TTabSheet ----

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {}

TTabSheet::~TTabSheet() {
  // The page control keeps plain pointers to its sheets, so a sheet takes itself out before it is
  // gone.
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) { SetParent(pageControl); }

void TTabSheet::SetParent(TWinControl* parent) {
  if (parent == Parent()) return;
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = nullptr;
  TWinControl::SetParent(parent);
  // Joins only after the base class has set the parent, since InsertPage aligns the sheet within
  // it. Under any other kind of parent the sheet has no page control and PageIndex gives -1.
  if (auto* pc = dynamic_cast<TPageControl*>(parent)) pc->InsertPage(this);
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  for (int i = 0; i < pageControl_->PageCount(); ++i) {
    if (pageControl_->Pages(i) == this) return i;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool visible) {
  if (visible == tabVisible_) return;
  tabVisible_ = visible;
  // The tabs belong to the page control, so its peer is told, not the sheet's.
  if (pageControl_) pageControl_->Changed(TPeerProp::Items);
}

void TTabSheet::CaptionChanged() {
  if (pageControl_) pageControl_->Changed(TPeerProp::Items);
}

// ---- TPageControl ----

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 289, 193); }

void TPageControl::InsertPage(TTabSheet* page) {
  pages_.push_back(page);
  page->pageControl_ = this;
  page->SetAlign(alClient);
  // A new sheet joins hidden; adding one does not make it active.
  page->SetVisible(page == activePage_);
  Changed(TPeerProp::Items);
}

void TPageControl::RemovePage(TTabSheet* page) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
  page->pageControl_ = nullptr;
  // No neighbour takes its place: ActivePageIndex is -1 until another page is chosen.
  if (activePage_ == page) activePage_ = nullptr;
  Changed(TPeerProp::Items);
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A sheet of another page control is ignored, whereas null leaves no page active.
  if (page && page->pageControl_ != this) return;
  if (page == activePage_) return;
  activePage_ = page;
  ShowActivePage();
}

void TPageControl::ShowActivePage() {
  for (TTabSheet* p : pages_) {
    if (p != activePage_) p->SetVisible(false);
  }
  if (activePage_) {
    activePage_->SetVisible(true);
    activePage_->BringToFront();
  }
  Changed(TPeerProp::Value);
}

int TPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) {
  SetActivePage(index >= 0 && index < PageCount() ? pages_[index] : nullptr);
}

void TPageControl::SetTabStyle(TTabStyle style) {
  if (style == tabStyle_) return;
  tabStyle_ = style;
  Changed(TPeerProp::Look);
  // Style and tab height enter into AlignRect, so the pages must be laid out again; the tab width
  // does not.
  Realign();
}

void TPageControl::SetTabWidth(int width) {
  if (width == tabWidth_) return;
  tabWidth_ = width;
  Changed(TPeerProp::Look);
}

void TPageControl::SetTabHeight(int height) {
  if (height == tabHeight_) return;
  tabHeight_ = height;
  Changed(TPeerProp::Look);
  Realign();
}

int TPageControl::TabRowHeight() const {
  // Zero or less means a height from the font: 13 pixels give a row of 22.
  return tabHeight_ > 0 ? tabHeight_ : Font()->PixelHeight() + 9;
}

TRect TPageControl::AlignRect() const {
  const int top = TabRowHeight();
  // At 289 by 193 with a row of 22, tsTabs gives 4, 26, 285, 189 and the other styles 0, 25, 289,
  // 193. The max calls keep the rectangle from turning inside out when the control is smaller than
  // its tab row.
  if (tabStyle_ == tsTabs)
    return {4, top + 4, std::max(4, Width() - 4), std::max(top + 4, Height() - 4)};
  return {0, top + 3, Width(), std::max(top + 3, Height())};
}

void TPageControl::UserSelect(int pageIndex) {
  if (pageIndex < 0 || pageIndex >= PageCount() || pages_[pageIndex] == activePage_) {
    // Nothing changed here, but the peer is told, so that it can show the page that is still
    // active. A refusal by OnChanging ends the same way.
    Changed(TPeerProp::Value);
    return;
  }
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) {
    Changed(TPeerProp::Value);
    return;
  }
  SetActivePage(pages_[pageIndex]);
  // Comes after the switch, so the handler already sees the new active page.
  if (OnChange) OnChange(this);
}
