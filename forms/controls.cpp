/*
 * Keeps a tree of controls and mirrors the state of each into its peer, the object behind its
 * on-screen widget. A typical setter skips equal values, stores the new one and calls Changed,
 * which does nothing without a peer; ApplyAll brings a new peer up to date, so properties may be
 * set before there is one. Peers are made parent first and dropped children first. AlignControls
 * lays out aligned children through SetBounds; aligning_ stops nested runs and alignLock_ holds
 * layout off. Messages enter by the window callback or Perform and reach WndProc.
 */
#include "forms/controls.h"

#include <algorithm>

#include "forms/canvas.h"
#include "forms/guard.h"
#include "forms/menus.h"
#include "forms/peer.h"
#include "forms/sysutils.h"
#include "platform/kit/scoped_flag.h"
#include "platform/user/user.h"

namespace {

std::map<HWND, TWinControl*>& HandleMap() {
  // Never destroyed: the application object frees its forms at exit, after function statics.
  static auto* map = new std::map<HWND, TWinControl*>;
  return *map;
}

// Decides the order of docking, where the first in the list gets the outer edge. Ties differ: two
// top panels at Top 0 give 0 < 0, false, so the later child stays behind, while two bottom panels
// ending at 100 give 100 >= 100, true, so the later child goes in front.
bool InsertBefore(const TControl* c1, const TControl* c2, TAlign align) {
  switch (align) {
    case alTop: return c1->Top() < c2->Top();
    case alBottom: return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
    case alLeft: return c1->Left() < c2->Left();
    case alRight: return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
    default: return false;
  }
}

}  // namespace

TWinControl* FindControl(HWND handle) {
  auto it = HandleMap().find(handle);
  return it == HandleMap().end() ? nullptr : it->second;
}

// ---- TControl ----

TControl::TControl(TComponent* owner) : TComponent(owner) {
  font_.OnChange = [this] {
    // A font set by the program ends the inheritance. ParentPropertiesChanged raises the flag
    // around its own copy, which would otherwise end it too.
    if (!inheritingFont_) parentFont_ = false;
    FontChanged();
  };
}

TControl::~TControl() {
  peer_.reset();
  if (parent_) parent_->RemoveControl(this);
}

void TControl::Changed(TPeerProp prop) {
  if (peer_) peer_->Apply(prop);
}

bool TControl::WantsPeer() const { return parent_ && parent_->Peer() && !Loading(); }

void TControl::CreatePeerTree() {
  if (peer_ || !WantsPeer()) return;
  peer_ = CreatePeer();
  peer_->ApplyAll();
  // Has to follow the assignment of peer_: a child's WantsPeer looks for its parent's peer and
  // would refuse.
  CreateChildPeers();
}

void TControl::DestroyPeerTree() {
  if (!peer_) return;
  DestroyChildPeers();
  peer_.reset();
}

void TControl::Loaded() { CreatePeerTree(); }

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // Runs before anything is changed, so a refused parent leaves the tree as it was. If A holds B,
  // A.SetParent(B) walks B, then A, and throws.
  for (TControl* p = parent; p; p = p->parent_) {
    if (p == this) throw EInvalidOperation("Ein Steuerelement kann nicht sein eigener Vorfahr sein");
  }
  if (parent_) parent_->RemoveControl(this);
  if (parent) parent->InsertControl(this);
  // A peer that can move to the new parent is kept; otherwise the peers of the subtree are dropped
  // and built again. If WantsPeer says no, they are only dropped.
  if (peer_ && WantsPeer() && peer_->Reparent()) return;
  DestroyPeerTree();
  CreatePeerTree();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (parent_) parent_->ChildLayoutChanged();
  Changed(TPeerProp::Bounds);
  // Alignment wins over the size asked for: SetWidth(50) on a visible alTop control in a 300 wide
  // parent is set back to 300 inside this call. The nested SetBounds finds aligning_ set and asks
  // for no further layout.
  if (parent_ && !parent_->aligning_) RequestAlign();
  if (resized) Resize();
}

// Keeps the frame: with Width 110 and ClientWidth 100, asking for 200 sets 200 + 110 - 100 = 210.
void TControl::SetClientWidth(int width) { SetWidth(width + Width() - ClientWidth()); }
void TControl::SetClientHeight(int height) { SetHeight(height + Height() - ClientHeight()); }

TPoint TControl::ClientOrigin() const {
  TPoint origin = parent_ ? parent_->ClientOrigin() : TPoint{};
  return {origin.X + left_, origin.Y + top_};
}

TPoint TControl::ClientToScreen(TPoint point) const {
  const TPoint origin = ClientOrigin();
  return {origin.X + point.X, origin.Y + point.Y};
}

void TControl::Resize() {
  if (!Loading() && OnResize) OnResize(this);
}

void TControl::RequestAlign() {
  if (parent_ && align_ != alNone) parent_->AlignControls(this);
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  const TAlign old = align_;
  align_ = align;
  if (parent_) {
    if (align != alNone)
      RequestAlign();
    else if (old != alNone)
      parent_->AlignControls(nullptr);
  }
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (parent_) parent_->ChildLayoutChanged();
  Changed(TPeerProp::Visible);
  VisibleChanged();
  if (parent_ && align_ != alNone) {
    if (visible)
      RequestAlign();
    else
      parent_->AlignControls(nullptr);
  }
}

bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed(TPeerProp::Enabled);
}

bool TControl::EnabledInTree() const {
  return enabled_ && (!parent_ || parent_->EnabledInTree());
}

void TControl::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed(TPeerProp::Text);
  CaptionChanged();
}

void TControl::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  Changed(TPeerProp::Hint);
}

void TControl::SetShowHint(bool show) {
  // Cleared before the comparison, so that writing the value already inherited still pins it
  // against later changes of the parent.
  parentShowHint_ = false;
  if (show == showHint_) return;
  showHint_ = show;
  Changed(TPeerProp::Hint);
  ParentPropertiesChanged();
}

void TControl::SetParentShowHint(bool parent) {
  if (parent == parentShowHint_) return;
  parentShowHint_ = parent;
  if (parent) ParentPropertiesChanged();
}

void TControl::SetParentFont(bool parent) {
  if (parent == parentFont_) return;
  parentFont_ = parent;
  if (parent) ParentPropertiesChanged();
}

void TControl::FontChanged() { Changed(TPeerProp::Font); }

void TControl::SetColor(TColor color) {
  parentColor_ = false;
  if (color == color_) return;
  color_ = color;
  Changed(TPeerProp::Color);
  ParentPropertiesChanged();
}

void TControl::SetParentColor(bool parent) {
  if (parent == parentColor_) return;
  parentColor_ = parent;
  if (parent) ParentPropertiesChanged();
}

void TControl::ParentPropertiesChanged() {
  if (!parent_) return;
  if (parentFont_) {
    const kit::ScopedFlag inheriting(inheritingFont_);
    font_.Assign(parent_->font_);
  }
  if (parentColor_ && color_ != parent_->color_) {
    color_ = parent_->color_;
    Changed(TPeerProp::Color);
  }
  if (parentShowHint_ && showHint_ != parent_->showHint_) {
    showHint_ = parent_->showHint_;
    Changed(TPeerProp::Hint);
  }
}

void TControl::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  Changed(TPeerProp::Cursor);
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
  if (menu == popupMenu_) return;
  if (popupMenu_) RemoveFreeNotification(popupMenu_);
  popupMenu_ = menu;
  if (menu) FreeNotification(menu);
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

bool TControl::TakesRightClick() const {
  return OnMouseDown || OnMouseUp || popupMenu_ != nullptr;
}

void TControl::SetMessageHandler(UINT msg, TMessageHandler handler) {
  if (handler)
    handlers_[msg] = std::move(handler);
  else
    handlers_.erase(msg);
}

// Calls WndProc directly, so it needs no window handle, and unlike the window callback it adds no
// guard: an exception from a handler reaches the caller.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  WndProc(message);
  return message.Result;
}

void TControl::WndProc(TMessage& message) {
  auto it = handlers_.find(message.Msg);
  if (it != handlers_.end()) {
    TMessageHandler handler = it->second;  // the handler may replace itself
    handler(message);
  } else {
    DefaultHandler(message);
  }
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::BringToFront() {
  if (parent_) {
    auto& list = parent_->controls_;
    // The end of the list is the front. find must succeed, since erasing end() is undefined;
    // InsertControl adds the entry whenever it sets parent_.
    list.erase(std::find(list.begin(), list.end(), this));
    list.push_back(this);
    parent_->ChildLayoutChanged();
  }
  Changed(TPeerProp::ZOrder);
}

void TControl::Invalidate() {
  if (peer_) peer_->Invalidate();
}

void TControl::AccessibleValueChanged() {
  if (peer_) peer_->AnnounceValue();
}

void TControl::InvalidateRect(const TRect& rect) {
  if (peer_) peer_->InvalidateRect(rect);
}

TCanvas* TControl::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TCanvas>();
  if (paintTarget_) canvas_->Begin(paintTarget_);
  return canvas_.get();
}

void TControl::PaintOnCanvas(TCanvasTarget& target) {
  paintTarget_ = &target;
  RunGuarded(this, [this] { Paint(); });
  paintTarget_ = nullptr;
  if (canvas_) canvas_->End();
}

TWinControl* TControl::TopParent() {
  TControl* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<TWinControl*>(c);
}

// ---- TWinControl ----

namespace {

// The windows' thread only.
std::uint64_t NextLayoutStamp() {
  static std::uint64_t stamp = 0;
  return ++stamp;
}

}  // namespace

TWinControl::TWinControl(TComponent* owner) : TControl(owner), childLayout_(NextLayoutStamp()) {}

void TWinControl::ChildLayoutChanged() { childLayout_ = NextLayoutStamp(); }

TWinControl::~TWinControl() {
  // Held for the rest of the destructor, so that removing a child does not lay out the others.
  ++alignLock_;
  // Owned components go first, then the children left over. Each child's destructor calls
  // RemoveControl, which shrinks controls_ and so ends the loop; a range-for would be left with
  // invalid iterators.
  DestroyComponents();
  while (!controls_.empty()) delete controls_.back();
  DestroyHandle();
}

void TWinControl::BeforeDestruction() {
  TControl::BeforeDestruction();
  DestroyHandle();
}

void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
  ChildLayoutChanged();
  control->parent_ = this;
  control->ParentPropertiesChanged();
  if (control->align_ != alNone && control->visible_) AlignControls(control);
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  controls_.erase(it);
  ChildLayoutChanged();
  control->parent_ = nullptr;
  if (control->align_ != alNone) AlignControls(nullptr);
}

void TWinControl::CreateChildPeers() {
  // An index stays usable if making a peer adds a child and the vector reallocates; the size is
  // read again each round.
  for (std::size_t i = 0; i < controls_.size(); ++i) controls_[i]->CreatePeerTree();
}

void TWinControl::DestroyChildPeers() {
  for (TControl* c : controls_) c->DestroyPeerTree();
}

void TWinControl::Loaded() {
  // Lay out first, so that new widgets are made at their final places.
  AlignControls(nullptr);
  TControl::Loaded();
}

void TWinControl::ParentPropertiesChanged() {
  TControl::ParentPropertiesChanged();
  PropagateToChildren();
}

void TWinControl::PropagateToChildren() {
  for (TControl* c : controls_) c->ParentPropertiesChanged();
}

HWND TWinControl::Handle() {
  if (!handle_) CreateHandleNow(false);
  return handle_;
}

void TWinControl::CreateHandleNow(bool topLevel) {
  if (handle_) return;
  handle_ = CreateWindowHandle(
      [this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        TMessage message{msg, wParam, lParam, 0};
        RunGuarded(this, [&] { WndProc(message); });
        return message.Result;
      },
      topLevel);
  // The window exists before this entry: messages handled while CreateWindowHandle runs still see
  // handle_ as 0, and FindControl does not know the window yet.
  HandleMap()[handle_] = this;
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  const HWND h = handle_;
  // The map entry and handle_ outlive this call, so code run by it still finds the control, and
  // Handle() does not create a second window.
  DestroyWindow(h);
  HandleMap().erase(h);
  handle_ = 0;
}

TRect TWinControl::AlignRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }

void TWinControl::EnableAlign() {
  // Calls nest: after two DisableAlign only the second EnableAlign lays out. A surplus call is
  // ignored.
  if (alignLock_ > 0 && --alignLock_ == 0) AlignControls(nullptr);
}

void TWinControl::Resize() {
  // Comes before OnResize, so that its handler runs after the children have been laid out.
  AlignControls(nullptr);
  TControl::Resize();
}

void TWinControl::AlignControls(TControl* changed) {
  // Such requests are dropped, not queued; EnableAlign and Loaded make up for theirs with a full
  // layout.
  if (alignLock_ > 0 || Loading() || aligning_) return;
  const kit::ScopedFlag aligning(aligning_);
  TRect rect = AlignRect();
  // The order decides who gets the corners. In 300 x 200 with a top of 30, a bottom of 20 and a
  // left of 50, top and bottom take the full 300, left gets 50 x 150 at (0, 30), and the client
  // gets 250 x 150 at (50, 30).
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) AlignOne(align, changed, rect);
}

void TWinControl::AlignOne(TAlign align, TControl* changed, TRect& rect) {
  std::vector<TControl*> list;
  if (changed && changed->align_ == align && changed->visible_ && changed->parent_ == this)
    list.push_back(changed);
  for (TControl* c : controls_) {
    if (c == changed || c->align_ != align || !c->visible_) continue;
    std::size_t j = 0;
    while (j < list.size() && !InsertBefore(c, list[j], align)) ++j;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
  }
  // Moves start only after the sorting is done, because SetBounds changes the edges that
  // InsertBefore compares.
  for (TControl* c : list) {
    switch (align) {
      case alTop:
        c->SetBounds(rect.Left, rect.Top, rect.Width(), c->Height());
        rect.Top += c->Height();
        break;
      case alBottom:
        rect.Bottom -= c->Height();
        c->SetBounds(rect.Left, rect.Bottom, rect.Width(), c->Height());
        break;
      case alLeft:
        c->SetBounds(rect.Left, rect.Top, c->Width(), rect.Height());
        rect.Left += c->Width();
        break;
      case alRight:
        rect.Right -= c->Width();
        c->SetBounds(rect.Right, rect.Top, c->Width(), rect.Height());
        break;
      case alClient:
        // rect is not reduced here, so several alClient children get the same area and overlap.
        c->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
        break;
      case alNone: break;
    }
  }
}

bool TWinControl::Focused() const { return Peer() && Peer()->HasFocus(); }

// Without a peer the request is lost, not kept until one is made.
void TWinControl::SetFocus() {
  if (Peer()) Peer()->Focus();
}
