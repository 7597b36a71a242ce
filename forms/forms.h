// Forms, the scroll box, the screen and the application object.
#pragma once
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "forms/controls.h"
#include "platform/shell/shell.h"
#include "platform/user/messages.h"

class TButton;

// Scroll bar of a scroll box.
class TControlScrollBar {
 public:
  int Increment() const { return increment_; }
  void SetIncrement(int increment);
  bool Tracking() const { return tracking_; }
  void SetTracking(bool tracking);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  int Position() const;
  void SetPosition(int position);
  int Range() const;

 private:
  friend class TScrollBox;
  TControl* owner_ = nullptr;
  bool horizontal_ = true;
  int increment_ = 8;
  bool tracking_ = false;
  bool visible_ = true;
  int position_ = 0;
};

class TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TComponent* owner);

  TControlScrollBar* HorzScrollBar() { return &horz_; }
  TControlScrollBar* VertScrollBar() { return &vert_; }
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);

  // Library internals: the scrolled offset reported by the peer.
  void PeerScrolled(bool horizontal, int position);

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;

 private:
  friend class TControlScrollBar;
  TControlScrollBar horz_;
  TControlScrollBar vert_;
  TBorderStyle borderStyle_ = bsSingle;
};

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = unsigned;
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

// Posted to a form by Release: destroy the form once the current handler has finished.
inline constexpr UINT CM_RELEASE = 0xB021;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // Ends the design phase: every component gets Loaded, the window appears in the toolkit
  // (hidden), then OnCreate runs. NewForm and TApplication::CreateForm call it.
  void AfterConstruction();

  void SetVisible(bool visible) override;
  bool Showing() const override { return Visible(); }
  // Closes as the user would: OnCloseQuery, OnClose with the close action (hide by default).
  void Close();
  bool CloseQuery();
  // Shows the form and handles messages until ModalResult is set; other forms take no input
  // meanwhile. Returns the modal result.
  int ShowModal();
  bool Modal() const { return modal_; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  // Destroys the form once the message that is being handled is done. The form's own event
  // handlers use this rather than Free, which would pull the window away under the toolkit.
  void Release();

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState state);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  HICON Icon() const { return icon_; }
  void SetIcon(HICON icon);
  // Whether the window is in the topmost band (SetWindowPos with HWND_TOPMOST).
  bool TopMost() const { return topMost_; }
  void SetTopMost(bool topMost);

  bool Active() const { return active_; }
  // Brings the window to the front and gives it the input focus.
  void Activate();

  int ClientWidth() const override;
  int ClientHeight() const override;
  TPoint ClientOrigin() const override;

  // The button that Enter or Escape presses (visible and enabled), or null.
  TButton* FindDialogButton(bool cancel);

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  // Asks the form for its size limits (WM_GETMINMAXINFO) and hands them to the window. Asked
  // before every change of size, when the form is shown and when its frame changes.
  MINMAXINFO SizeLimits();
  const MINMAXINFO& AppliedLimits() const { return limits_; }
  // Sizes are clamped to the form's size limits, as for the real window.
  void SetBounds(int left, int top, int width, int height) override;
  void DefaultHandler(TMessage& message) override;

  // Library internals: reports of the window peer.
  void PeerFrameExtents(int left, int top, int right, int bottom);
  void PeerMovedOrResized(int left, int top, int clientWidth, int clientHeight);
  void PeerActivated(bool active);
  void PeerStateChanged(TWindowState state);
  void PeerCloseRequested();
  void ShowSystemMenu(int screenX, int screenY);
  // For tests: forget the frames seen around windows of each kind, as a new process would not
  // know them.
  static void ForgetFramesSeen();

 protected:
  std::unique_ptr<TControlPeer> CreatePeer() override;
  bool WantsPeer() const override;
  void BeforeDestruction() override;

 private:
  void CloseModal();
  void CenterOnScreen();
  // Takes frame as the window manager's, keeping the client size.
  void SetFrameKeepingClient(const TRect& frame);
  // The limits the form gives now (WM_GETMINMAXINFO).
  MINMAXINFO AskSizeLimits();
  // The frame a window of this border style gets: as seen around one, else as the window
  // manager says it will draw it.
  std::optional<TRect> ExpectedFrame();
  bool constructed_ = false;
  bool modal_ = false;
  bool active_ = false;
  bool topMost_ = false;
  TModalResult modalResult_ = mrNone;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  TFormStyle formStyle_ = fsNormal;
  HICON icon_ = 0;
  TRect frame_;  // widths of the window manager's frame: left, top, right, bottom
  MINMAXINFO limits_{};
};

// The form that holds a control, or null.
TForm* GetParentForm(TControl* control);

// Constructs a form (its constructor sets the design values) and ends its design phase.
template <class T, class... Args>
T* NewForm(Args&&... args) {
  T* form = new T(std::forward<Args>(args)...);
  form->AfterConstruction();
  return form;
}

class TScreen {
 public:
  int Width() const;
  int Height() const;
  // The screen without the desktop's bars.
  TRect WorkAreaRect() const;
  // The program's forms, shown or not, in the order they were made.
  int FormCount() const;
  TForm* Forms(int index) const;
  TCursor Cursor() const { return cursor_; }
  // A cursor for the whole program (crHourGlass while busy); crDefault gives the controls'
  // own back.
  void SetCursor(TCursor cursor);
  // The form that has the input focus, or null.
  TForm* ActiveForm() const;

 private:
  TCursor cursor_ = crDefault;
};

extern TScreen* Screen;

using TExceptionEvent = std::function<void(TObject* sender, const std::exception& error)>;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Starts the toolkit and installs the message-box and tray peers; done by the first form
  // at the latest.
  void Initialize();

  // The caption of message boxes; the program's name when empty.
  std::string Title() const;
  void SetTitle(const std::string& title) { title_ = title; }
  TForm* MainForm() const { return mainForm_; }

  // Creates a form owned by the application; the first one becomes the main form.
  template <class T, class... Args>
  void CreateForm(T*& reference, Args&&... args) {
    T* form = NewForm<T>(this, std::forward<Args>(args)...);
    if (!mainForm_) mainForm_ = form;
    reference = form;
  }

  // Handles one platform message, or the toolkit's pending events; waits without using the
  // processor when there is nothing to do.
  void HandleMessage();
  // Handles every pending platform message and toolkit event, then returns.
  void ProcessMessages();
  // Shows the main form and handles messages until Terminate.
  void Run();
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  // Whether one of the program's windows has the input focus.
  bool Active() const { return active_; }

  // For use in a catch block: EAbort is dropped, other exceptions go to OnException or to the
  // standard error box.
  void HandleException(TObject* sender);
  // The standard error box: the message, the application title, a stop icon.
  void ShowException(const std::exception& error);

  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TExceptionEvent OnException;

  // Library internals.
  // Frees the forms and components the application owns. A program calls it before main returns:
  // at exit the toolkit is already partly torn down.
  void DestroyOwnedComponents() { DestroyComponents(); }

  void PeerActiveChanged(bool active);
  void FormDestroyed(TForm* form);
  // For tests: free the owned forms and forget the main form, the terminate flag, the title, the
  // handlers and the frames seen around windows.
  void ResetState();

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::string title_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool active_ = false;
};

extern TApplication* Application;
