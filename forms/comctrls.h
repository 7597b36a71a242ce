// Common controls: track bar, progress bar, page control with tab sheets.
#pragma once
#include <vector>

#include "forms/controls.h"

// Declares three windowed controls that keep their state in plain members and make their on-screen
// widget in a CreatePeer override. The track bar and the progress bar each hold an integer
// position with a Min and a Max. The page control keeps its tab sheets in an ordered list with a
// pointer to the active one, while a sheet points back to its page control. The two classes are
// friends, which gives a sheet access to the private InsertPage and RemovePage.
enum TTrackBarOrientation { trHorizontal, trVertical };
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
enum TTickStyle { tsNone, tsAuto, tsManual };

class TTrackBar : public TWinControl {
 public:
  explicit TTrackBar(TComponent* owner);

  int Min() const { return min_; }
  void SetMin(int min);
  int Max() const { return max_; }
  void SetMax(int max);
  // Every write (clamped to Min..Max) fires OnChange, also of the current value; not while
  // loading.
  int Position() const { return position_; }
  void SetPosition(int position);
  int PageSize() const { return pageSize_; }
  void SetPageSize(int size);
  int LineSize() const { return lineSize_; }
  void SetLineSize(int size);
  int Frequency() const { return frequency_; }
  void SetFrequency(int frequency);
  TTrackBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTrackBarOrientation orientation);
  TTickMark TickMarks() const { return tickMarks_; }
  void SetTickMarks(TTickMark marks);
  TTickStyle TickStyle() const { return tickStyle_; }
  void SetTickStyle(TTickStyle style);

  TNotifyEvent OnChange;
  // The base class claims a right click only with a mouse handler or a popup menu; here the click
  // belongs to the bar even without them, so it does not go on to the form.
  bool TakesRightClick() const override { return true; }

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;

 private:
  void LookChanged();
  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  int pageSize_ = 2;
  int lineSize_ = 1;
  int frequency_ = 1;
  TTrackBarOrientation orientation_ = trHorizontal;
  TTickMark tickMarks_ = tmBottomRight;
  TTickStyle tickStyle_ = tsAuto;
};

class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* owner);

  int Min() const { return min_; }
  void SetMin(int min);
  int Max() const { return max_; }
  void SetMax(int max);
  int Position() const { return position_; }
  void SetPosition(int position);
  int Step() const { return step_; }
  void SetStep(int step) { step_ = step; }
  // Goes through SetPosition like a direct write. With the defaults the first call asks for 0 + 10
  // = 10; a negative step, which SetStep stores unchecked, asks for a lower position.
  void StepIt() { SetPosition(position_ + step_); }
  void StepBy(int delta) { SetPosition(position_ + delta); }

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  int step_ = 10;
};

class TPageControl;

class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* pageControl);
  int PageIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool visible);
  // RemoveControl of the parent clears the parent pointer directly, so a sheet taken out that way
  // does not pass through this override.
  void SetParent(TWinControl* parent) override;

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;
  void CaptionChanged() override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
};

enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
using TTabChangingEvent = std::function<void(TObject* sender, bool& allowChange)>;

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Throws std::out_of_range for a bad index; -1 converts to a huge unsigned value and throws as
  // well.
  TTabSheet* Pages(int index) const { return pages_.at(index); }
  // Writing the active page fires nothing; OnChanging and OnChange are the user's choice only.
  TTabSheet* ActivePage() const { return activePage_; }
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  TTabStyle TabStyle() const { return tabStyle_; }
  void SetTabStyle(TTabStyle style);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int width);
  int TabHeight() const { return tabHeight_; }
  void SetTabHeight(int height);
  // Height of the tab row in pixels.
  int TabRowHeight() const;
  // AlignControls starts its layout from this rectangle, so it limits what aligned children can
  // fill. The base version gives the whole client area.
  TRect AlignRect() const override;

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;
  bool TakesRightClick() const override { return true; }
  // The user clicked the tab of a page (an index among the visible tabs' pages).
  void UserSelect(int pageIndex);

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void ShowActivePage();
  // Plain pointers: erasing an entry or dropping the list does not delete the sheet.
  std::vector<TTabSheet*> pages_;
  TTabSheet* activePage_ = nullptr;
  TTabStyle tabStyle_ = tsTabs;
  int tabWidth_ = 0;
  int tabHeight_ = 0;
};
