/*
 * Runs the life of a form: design phase, showing, modal loop, closing and release, plus the scroll
 * box and screen queries. Setters store a value and pass it on through Changed, while the Peer...
 * methods take reports from the window and update the same fields without going through those
 * setters. Sizes are outer sizes that include frame_, and the client size is derived by
 * subtracting it. Close requests travel as messages through DefaultHandler to Close, and a modal
 * form finishes in ShowModal's loop instead.
 */
#include "forms/forms.h"

#include <algorithm>
#include <map>

#include "forms/guard.h"
#include "forms/peer.h"
#include "forms/qt_bridge.h"
#include "forms/stdctrls.h"
#include "forms/sysmenu.h"
#include "forms/sysmenu_internal.h"
#include "forms/sysutils.h"
#include "platform/user/session.h"
#include "platform/user/user.h"

namespace {

// The frame the window manager last put around a window of each border style. A form made later
// takes it before its window exists, so that an outer size it is given (a stored placement) means
// the same client size as for the window it was taken from.
std::map<TFormBorderStyle, TRect>& FramesSeen() {
  static std::map<TFormBorderStyle, TRect> frames;
  return frames;
}

// The smallest window the desktop lets the user drag, as on Windows.
constexpr int kMinTrackWidth = 112;
constexpr int kMinTrackHeight = 27;

// Searches depth first in control order and returns the first match. A button that does not
// qualify is passed over, so a hidden or disabled default button does not block a later one.
TButton* FindButton(TWinControl* parent, bool cancel) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (auto* button = dynamic_cast<TButton*>(c)) {
      if ((cancel ? button->Cancel() : button->Default()) && button->Showing() &&
          button->EnabledInTree())
        return button;
    } else if (auto* inner = dynamic_cast<TWinControl*>(c)) {
      if (TButton* found = FindButton(inner, cancel)) return found;
    }
  }
  return nullptr;
}

}  // namespace

// Gives null for a null control and also when the topmost parent is not a form, such as a panel
// that has not been placed on one.
TForm* GetParentForm(TControl* control) {
  return control ? dynamic_cast<TForm*>(control->TopParent()) : nullptr;
}

// ---- TControlScrollBar / TScrollBox ----

void TControlScrollBar::SetIncrement(int increment) {
  if (increment == increment_) return;
  increment_ = increment;
  if (owner_->Peer()) owner_->Peer()->Apply(TPeerProp::Look);
}

void TControlScrollBar::SetTracking(bool tracking) {
  if (tracking == tracking_) return;
  tracking_ = tracking;
  if (owner_->Peer()) owner_->Peer()->Apply(TPeerProp::Look);
}

void TControlScrollBar::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (owner_->Peer()) owner_->Peer()->Apply(TPeerProp::Look);
}

// The far edge of the visible children, computed anew on each call. Children at 10 and 200 that
// are each 50 wide give a horizontal range of 250; with no visible child it is 0.
int TControlScrollBar::Range() const {
  auto* box = static_cast<TWinControl*>(owner_);
  int range = 0;
  for (int i = 0; i < box->ControlCount(); ++i) {
    const TControl* c = box->Controls(i);
    if (!c->Visible()) continue;
    range = std::max(range, horizontal_ ? c->Left() + c->Width() : c->Top() + c->Height());
  }
  return range;
}

int TControlScrollBar::Position() const { return position_; }

// The last position shows the end of the range: a range of 500 in a client width of 185 allows 0
// to 315. When everything fits, the inner max makes the upper bound 0, so the position returns to
// 0.
void TControlScrollBar::SetPosition(int position) {
  const int visibleSize = horizontal_ ? owner_->ClientWidth() : owner_->ClientHeight();
  position = std::clamp(position, 0, std::max(0, Range() - visibleSize));
  if (position == position_) return;
  position_ = position;
  if (owner_->Peer()) owner_->Peer()->Apply(TPeerProp::Value);
}

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 185, 41);
  // Each bar reaches the box through owner_, and Range casts it to TWinControl, which holds
  // because only a scroll box sets it.
  horz_.owner_ = this;
  vert_.owner_ = this;
  vert_.horizontal_ = false;
}

void TScrollBox::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  Changed(TPeerProp::Look);
}

// Writes the field directly instead of calling SetPosition, so the peer's own report is not
// applied back to it.
void TScrollBox::PeerScrolled(bool horizontal, int position) {
  (horizontal ? horz_ : vert_).position_ = position;
}

// ---- TForm ----

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  Application->Initialize();
  BeginLoading();
  // The qualified call avoids TForm::SetVisible, which would end the design phase by calling
  // AfterConstruction while the derived constructor has yet to run.
  TWinControl::SetVisible(false);
  SetBounds(0, 0, 320, 240);
  CreateHandleNow(true);
}

TForm::~TForm() {
  if (HandleAllocated()) DropSystemMenu(Handle());
  Application->FormDestroyed(this);
}

void TForm::AfterConstruction() {
  if (constructed_) return;
  // Set before EndLoading and OnCreate, so that WantsPeer holds once loading ends and a handler
  // that shows the form does not start this a second time.
  constructed_ = true;
  EndLoading();
  // The design's size stays the client size.
  if (const auto seen = FramesSeen().find(borderStyle_); seen != FramesSeen().end())
    SetFrameKeepingClient(seen->second);
  if (OnCreate) RunGuarded(this, [this] { OnCreate(this); });
}

bool TForm::WantsPeer() const { return constructed_ && !Loading(); }

void TForm::BeforeDestruction() {
  if (OnDestroy) RunGuarded(this, [this] { OnDestroy(this); });
  if (HandleAllocated()) DropSystemMenu(Handle());
  TWinControl::BeforeDestruction();
}

// OnShow and OnHide run before the visibility changes, so handlers can still prepare the form.
// Showing a form whose design phase is still open ends that phase first.
void TForm::SetVisible(bool visible) {
  if (visible == Visible()) return;
  if (!constructed_) AfterConstruction();
  if (visible) {
    if (OnShow) RunGuarded(this, [this] { OnShow(this); });
    if (position_ == poScreenCenter) CenterOnScreen();
    SizeLimits();
  } else if (OnHide) {
    RunGuarded(this, [this] { OnHide(this); });
  }
  TWinControl::SetVisible(visible);
  // Showing tells us the window manager's frame, which the outer size includes.
  if (visible && position_ == poScreenCenter) CenterOnScreen();
}

// Centers the outer size: a form 320 wide on a screen 1920 wide starting at 0 gets left (1920 -
// 320) / 2 = 800.
void TForm::CenterOnScreen() {
  const TRect screen = qt_bridge::ScreenRect();
  SetBounds(screen.Left + (screen.Width() - Width()) / 2,
            screen.Top + (screen.Height() - Height()) / 2, Width(), Height());
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

// A modal form only records mrCancel here; ShowModal's loop then asks the close handlers through
// CloseModal. For the main form, any action but caNone ends the program instead of hiding,
// minimizing or freeing the window.
void TForm::Close() {
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    case caNone: break;
  }
}

// Starts from caNone so that a refusal by OnCloseQuery and a caNone from OnClose end alike: the
// result goes back to mrNone and the modal loop carries on. Release only posts a message, so the
// form still exists when ShowModal hides it and reads the result.
void TForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    if (OnClose) OnClose(this, action);
  }
  if (action == caNone) modalResult_ = mrNone;
  if (action == caFree) Release();
}

// Needs a hidden, enabled form that is not modal already. On an exception the modal state is
// undone and the form hidden before the exception goes on to the caller.
int TForm::ShowModal() {
  if (Visible() || !Enabled() || modal_)
    throw EInvalidOperation("Aus einem sichtbaren Fenster kann kein modales gemacht werden");
  modal_ = true;
  modalResult_ = mrNone;
  Changed(TPeerProp::Window);
  try {
    Show();
    Activate();
    // The end of the program or of the session cancels the window, also one shown after it.
    const auto ending = [] { return Application->Terminated() || SessionEnded(); };
    // If a handler sets mrOk, CloseModal asks whether the form may close; a refusal resets the
    // result to mrNone and the loop waits for the next message. When the program or session is
    // ending, the result is mrCancel and the close handlers are not asked.
    do {
      if (!ending()) Application->HandleMessage();
      if (ending())
        modalResult_ = mrCancel;
      else if (modalResult_ != mrNone)
        CloseModal();
    } while (modalResult_ == mrNone);
  } catch (...) {
    modal_ = false;
    Hide();
    Changed(TPeerProp::Window);
    throw;
  }
  Hide();
  modal_ = false;
  Changed(TPeerProp::Window);
  return modalResult_;
}

// The posted message reaches DefaultHandler, which calls Free there.
void TForm::Release() { PostMessageA(Handle(), CM_RELEASE, 0, 0); }

void TForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  Changed(TPeerProp::Window);
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  if (icons == borderIcons_) return;
  borderIcons_ = icons;
  Changed(TPeerProp::Window);
}

void TForm::SetWindowState(TWindowState state) {
  if (state == windowState_) return;
  windowState_ = state;
  // Asks for the limits first, so that limits_ is current when the window change is reported.
  if (state == wsMaximized && constructed_) SizeLimits();
  Changed(TPeerProp::Window);
}

void TForm::SetFormStyle(TFormStyle style) {
  if (style == formStyle_) return;
  formStyle_ = style;
  // Any change of style sets the topmost flag anew, so it overrides an earlier SetTopMost.
  SetTopMost(style == fsStayOnTop);
}

void TForm::SetIcon(HICON icon) {
  if (icon == icon_) return;
  icon_ = icon;
  Changed(TPeerProp::Window);
}

void TForm::SetTopMost(bool topMost) {
  if (topMost == topMost_) return;
  topMost_ = topMost;
  Changed(TPeerProp::Window);
}

void TForm::Activate() {
  if (Peer()) Peer()->Focus();
}

int TForm::ClientWidth() const { return std::max(0, Width() - frame_.Left - frame_.Right); }
int TForm::ClientHeight() const { return std::max(0, Height() - frame_.Top - frame_.Bottom); }

TPoint TForm::ClientOrigin() const { return {Left() + frame_.Left, Top() + frame_.Top}; }

TButton* TForm::FindDialogButton(bool cancel) { return FindButton(this, cancel); }

// Fills in defaults, then lets the form's message handling change them in place; the send returns
// only after handling, so a pointer to the local is enough. A 1920 x 1080 screen gives a default
// largest drag size of 1932 x 1092.
MINMAXINFO TForm::SizeLimits() {
  const TRect screen = qt_bridge::ScreenRect();
  MINMAXINFO info{};
  info.ptMaxSize = {screen.Width(), screen.Height()};
  info.ptMaxPosition = {screen.Left, screen.Top};
  info.ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
  info.ptMaxTrackSize = {screen.Width() + 12, screen.Height() + 12};
  SendMessageA(Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  limits_ = info;
  return info;
}

// With the default limits a width of 50 becomes 112. The upper bound is raised to the minimum when
// a form gives a smaller maximum, because std::clamp needs low <= high. Forms in their design
// phase and borderless ones are not clamped.
void TForm::SetBounds(int left, int top, int width, int height) {
  if (constructed_ && !Loading() && borderStyle_ != bsNone) {
    const MINMAXINFO limits = SizeLimits();
    width = std::clamp(width, static_cast<int>(limits.ptMinTrackSize.x),
                       std::max<int>(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x));
    height = std::clamp(height, static_cast<int>(limits.ptMinTrackSize.y),
                        std::max<int>(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y));
  }
  TWinControl::SetBounds(left, top, width, height);
}

void TForm::DefaultHandler(TMessage& message) {
  switch (message.Msg) {
    case WM_CLOSE: Close(); break;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command for itself, so they are masked off before
      // comparing.
      switch (message.WParam & 0xFFF0) {
        case SC_CLOSE: Perform(WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: SetWindowState(wsMinimized); break;
        case SC_MAXIMIZE: SetWindowState(wsMaximized); break;
        case SC_RESTORE: SetWindowState(wsNormal); break;
        case SC_MOVE: qt_bridge::StartWindowMoveOrSize(Handle(), false); break;
        case SC_SIZE: qt_bridge::StartWindowMoveOrSize(Handle(), true); break;
        case SC_KEYMENU: {
          const TPoint origin = ClientOrigin();
          ShowSystemMenu(origin.X, origin.Y);
          break;
        }
        default: break;
      }
      break;
    case WM_QUERYENDSESSION: message.Result = CloseQuery() ? 1 : 0; break;
    case CM_RELEASE: Free(); break;
    default: TWinControl::DefaultHandler(message);
  }
}

// Only frames seen in the normal state are remembered, the latest for each border style. With none
// remembered, an empty report is taken as it is.
void TForm::PeerFrameExtents(int left, int top, int right, int bottom) {
  const TRect frame{left, top, right, bottom};
  const bool framed = left || top || right || bottom;
  if (windowState_ == wsNormal) {
    // A window that the window manager has not taken yet reports no frame: the frame seen around
    // the windows of its kind stands meanwhile. A frame of another state says nothing of the next.
    if (!framed && FramesSeen().count(borderStyle_)) return;
    if (framed) FramesSeen()[borderStyle_] = frame;
  }
  SetFrameKeepingClient(frame);
}

void TForm::ForgetFramesSeen() { FramesSeen().clear(); }

void TForm::SetFrameKeepingClient(const TRect& frame) {
  if (frame.Left == frame_.Left && frame.Top == frame_.Top && frame.Right == frame_.Right &&
      frame.Bottom == frame_.Bottom)
    return;
  // Both sizes must be read before frame_ changes, since they are computed from it. A client of
  // 320 x 240 with a new frame of {4, 24, 4, 4} becomes 328 x 268 outside.
  const int clientWidth = ClientWidth();
  const int clientHeight = ClientHeight();
  frame_ = frame;
  TWinControl::SetBounds(Left(), Top(), clientWidth + frame.Left + frame.Right,
                         clientHeight + frame.Top + frame.Bottom);
}

// The window reports its client size, so the frame is added back. The base SetBounds is used to
// accept the reported size without clamping it to the form's limits.
void TForm::PeerMovedOrResized(int left, int top, int clientWidth, int clientHeight) {
  TWinControl::SetBounds(left, top, clientWidth + frame_.Left + frame_.Right,
                         clientHeight + frame_.Top + frame_.Bottom);
}

// Repeated reports of the same state are dropped, so the handlers run once per change.
void TForm::PeerActivated(bool active) {
  if (active == active_) return;
  active_ = active;
  const TNotifyEvent& handler = active ? OnActivate : OnDeactivate;
  if (handler) RunGuarded(this, [&] { handler(this); });
}

void TForm::PeerStateChanged(TWindowState state) { windowState_ = state; }

// Takes the route of the system menu's close entry: SC_CLOSE, then WM_CLOSE, then Close. A form
// that handles either message therefore sees the user's request too.
void TForm::PeerCloseRequested() {
  RunGuarded(this, [this] { Perform(WM_SYSCOMMAND, SC_CLOSE, 0); });
}

void TForm::ShowSystemMenu(int screenX, int screenY) {
  if (!(borderIcons_ & biSystemMenu) || borderStyle_ == bsNone) return;
  GetSystemMenu(Handle(), FALSE);  // every window with a system menu has the standard entries
  EnableStandardEntries(Handle());
  qt_bridge::ShowSystemMenu(Handle(), screenX, screenY);
}

// ---- TScreen ----

int TScreen::Width() const { return qt_bridge::ScreenRect().Width(); }
int TScreen::Height() const { return qt_bridge::ScreenRect().Height(); }

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  qt_bridge::SetOverrideCursor(cursor);
}

TForm* TScreen::ActiveForm() const { return qt_bridge::FocusedForm(); }
