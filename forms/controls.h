// Controls: bounds, alignment, visibility, enabling, caption, hint, font, colour, cursor, mouse
// events and window messages by number; windowed controls hold child controls and a window handle.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/accessible.h"
#include "forms/classes.h"
#include "forms/graphics.h"
#include "platform/wintypes.h"

class TWinControl;
class TPopupMenu;
class TCanvas;
class TCanvasTarget;
class TControlPeer;
enum class TPeerProp : int;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// Borders of forms; controls use bsNone and bsSingle.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftFlag : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};
using TShiftState = unsigned;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;

struct TPoint {
  int X = 0;
  int Y = 0;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift,
                                       int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;

// A window message as a handler sees it; Result is what the sender gets back.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};
using TMessageHandler = std::function<void(TMessage& message)>;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }
  virtual int ClientWidth() const { return width_; }
  virtual int ClientHeight() const { return height_; }
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  // Screen position of the control's client origin, and of a point of its client area.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(TPoint point) const;

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and every parent up to a visible form is visible.
  virtual bool Showing() const;

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  // Enabled, and every parent is enabled: only then the control takes input.
  bool EnabledInTree() const;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  const std::string& Text() const { return caption_; }
  void SetText(const std::string& text) { SetCaption(text); }

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool parent);

  TFont* Font() { return &font_; }
  const TFont* Font() const { return &font_; }
  void SetFont(const TFont& font) { font_.Assign(font); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parent);

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool parent);

  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnResize;

  // Runs the click behaviour of the control and its OnClick.
  virtual void Click();

  // Message handlers chosen by number; a handler may call DefaultHandler first.
  void SetMessageHandler(UINT msg, TMessageHandler handler);
  LRESULT Perform(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual void WndProc(TMessage& message);
  // The library's own handling of a message.
  virtual void DefaultHandler(TMessage& message);

  void BringToFront();
  void Invalidate();
  // Repaints only this part of the control (client coordinates).
  void InvalidateRect(const TRect& rect);
  // Whether the parent draws the control in its own window (cheaper for the many lamps and
  // labels of a mixer) instead of giving it a window of its own. Only a parent drawn by the
  // library (a panel, a group box, or a control itself drawn by its parent) can; elsewhere the
  // control keeps a window of its own. Such a control lies under every windowed sibling; a windowed one may
  // only hold controls that are drawn by their parent too.
  virtual bool DrawnByParent() const { return false; }
  // Called by the peer when the control is painted, after the standard look is drawn; an
  // exception goes to the application's error box.
  virtual void Paint() {}
  // What Paint draws with; it draws nothing outside Paint.
  TCanvas* Canvas();
  // Library internals: runs Paint, guarded, with the canvas drawing on target. The canvas is
  // bound to it only when Paint asks for the canvas: most controls draw nothing of their own,
  // and a paint of many lamps then touches no canvas.
  void PaintOnCanvas(TCanvasTarget& target);

  // The root of the control's parent chain (for a control on a form: the form), or null.
  TWinControl* TopParent();

  // For assistive technology (forms/accessible.h): a role and a name of the program's own where
  // the class and the caption say too little, the control's value, and news of its change,
  // which costs nothing while no assistive technology listens.
  TAccessibleRole AccessibleRole() const { return accessibleRole_; }
  void SetAccessibleRole(TAccessibleRole role) { accessibleRole_ = role; }
  const std::string& AccessibleName() const { return accessibleName_; }
  void SetAccessibleName(const std::string& name) { accessibleName_ = name; }
  // False for a control without a value of its own.
  virtual bool AccessibleValue(TAccessibleValue&) const { return false; }
  // Assistive technology sets the value, by the same path as the user's hand.
  virtual void SetAccessibleValue(double) {}
  void AccessibleValueChanged();

  // Library internals: the peer and the peer's reports of user actions.
  TControlPeer* Peer() const { return peer_.get(); }
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void DblClick();
  // Whether a right click on the control is its own (otherwise it reaches the form).
  virtual bool TakesRightClick() const;
  void CreatePeerTree();
  void DestroyPeerTree();

 protected:
  void Changed(TPeerProp prop);
  virtual std::unique_ptr<TControlPeer> CreatePeer();
  // Whether the control should have a peer now: its parent has one and loading is over.
  virtual bool WantsPeer() const;
  virtual void CreateChildPeers() {}
  virtual void DestroyChildPeers() {}
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  // Asks the parent to lay out its aligned controls again, this one first.
  void RequestAlign();
  virtual void Resize();
  virtual void VisibleChanged() {}
  virtual void CaptionChanged() {}
  virtual void FontChanged();
  // The parent's font, colour or hint switch changed.
  virtual void ParentPropertiesChanged();

 private:
  TWinControl* parent_ = nullptr;
  std::unique_ptr<TControlPeer> peer_;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  TAlign align_ = alNone;
  bool visible_ = true;
  bool enabled_ = true;
  std::string caption_;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TFont font_;
  bool parentFont_ = true;
  bool inheritingFont_ = false;
  TColor color_ = clBtnFace;
  bool parentColor_ = false;
  TCursor cursor_ = crDefault;
  TPopupMenu* popupMenu_ = nullptr;
  TAccessibleRole accessibleRole_ = TAccessibleRole::Automatic;
  std::string accessibleName_;
  std::map<UINT, TMessageHandler> handlers_;
  std::unique_ptr<TCanvas> canvas_;
  TCanvasTarget* paintTarget_ = nullptr;  // set while Paint runs

  friend class TWinControl;
};

// A control without children of its own, drawn by the library (labels, bevels, shapes).
class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(index); }
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  // Library internals: a stamp that changes whenever a child comes or goes, moves, shows or
  // hides, changes its place in the z-order, or is drawn in another way; no two layouts of any
  // controls share one. What the peers know of the children's layout holds while it stays.
  std::uint64_t ChildLayout() const { return childLayout_; }
  void ChildLayoutChanged();

  // The window handle; created on first use.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }

  // The area the aligned children share, in the control's coordinates.
  virtual TRect AlignRect() const;
  void DisableAlign() { ++alignLock_; }
  void EnableAlign();
  void Realign() { AlignControls(nullptr); }

  bool Focused() const;
  void SetFocus();

  // The control gets or loses the input focus.
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 protected:
  void BeforeDestruction() override;
  void CreateChildPeers() override;
  void DestroyChildPeers() override;
  void Loaded() override;
  void ParentPropertiesChanged() override;
  void Resize() override;
  // Lays out the aligned children; changed goes first among equals.
  virtual void AlignControls(TControl* changed);
  void CreateHandleNow(bool topLevel);
  void DestroyHandle();

 private:
  void AlignOne(TAlign align, TControl* changed, TRect& rect);
  void PropagateToChildren();

  std::vector<TControl*> controls_;
  std::uint64_t childLayout_;
  HWND handle_ = 0;
  int alignLock_ = 0;
  bool aligning_ = false;

  friend class TControl;
};

using TCustomControl = TWinControl;

// The windowed control that owns a window handle, or null.
TWinControl* FindControl(HWND handle);
