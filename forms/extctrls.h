// Panels, bevels and shapes.
#pragma once
#include "forms/controls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);

  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut cut);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut cut);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int width);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

  // The client area less border and bevels.
  TRect AlignRect() const override;

  // A panel of controls that need no window (lamps, labels) may be drawn by its parent as they
  // are: it has no window of its own then, and changes in many such panels repaint together.
  // Set before the panel is first shown, and not for a panel that will hold windowed controls.
  bool DrawnByParent() const override { return drawnByParent_; }
  void SetDrawnByParent(bool drawn) { drawnByParent_ = drawn; }

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;

 private:
  void LookChanged();
  bool drawnByParent_ = false;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  int borderWidth_ = 0;
  TBorderStyle borderStyle_ = bsNone;
  TAlignment alignment_ = taCenter;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* owner);

  TBevelShape Shape() const { return shape_; }
  void SetShape(TBevelShape shape);
  TBevelStyle Style() const { return style_; }
  void SetStyle(TBevelStyle style);

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;

 private:
  TBevelShape shape_ = bsBox;
  TBevelStyle style_ = bsLowered;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
 public:
  explicit TShape(TComponent* owner);

  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType shape);
  TBrush* Brush() { return &brush_; }
  const TBrush* Brush() const { return &brush_; }
  TPen* Pen() { return &pen_; }
  const TPen* Pen() const { return &pen_; }

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;

 private:
  TShapeType shape_ = stRectangle;
  TBrush brush_;
  TPen pen_;
};
