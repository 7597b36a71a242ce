/*
 * Serves the queue of posted messages and the toolkit's own events in one loop. Run calls
 * HandleMessage until Terminate has been called, and each turn dispatches one queued message or,
 * with none waiting, hands over to the toolkit. Exceptions that RunGuarded catches go through
 * HandleException to OnException or, without a handler, to a message box.
 */
#include <cerrno>

#include "forms/dispatch.h"
#include "forms/forms.h"
#include "forms/guard.h"
#include "forms/qt_bridge.h"
#include "forms/sysutils.h"
#include "platform/user/msgbox.h"
#include "platform/user/user.h"

namespace {

TApplication theApplication;
TScreen theScreen;

}  // namespace

// Takes at most one message. Repaints are flushed only when the queue is found empty, so a burst
// of messages shares one flush. WM_QUIT also returns true.
bool DispatchQueuedMessage() {
  MSG msg;
  if (!PeekMessageA(&msg, true)) {
    qt_bridge::FlushRepaints();
    return false;
  }
  if (msg.message == WM_QUIT) {
    Application->Terminate();
  } else {
    const qt_bridge::DeferringRepaints deferring;
    DispatchMessageA(&msg);
  }
  return true;
}

TApplication* Application = &theApplication;
TScreen* Screen = &theScreen;

void RunGuarded(TObject* sender, const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    Application->HandleException(sender);
  }
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() { DestroyComponents(); }

void TApplication::Initialize() { qt_bridge::StartToolkit(); }

std::string TApplication::Title() const {
  return title_.empty() ? std::string(program_invocation_short_name) : title_;
}

void TApplication::HandleMessage() {
  Initialize();
  if (!DispatchQueuedMessage()) qt_bridge::ProcessToolkitEvents(true);
}

void TApplication::ProcessMessages() {
  Initialize();
  while (DispatchQueuedMessage()) {
  }
  // Toolkit events can post messages, so the queue is drained again after them.
  qt_bridge::ProcessToolkitEvents(false);
  while (DispatchQueuedMessage()) {
  }
}

void TApplication::Run() {
  Initialize();
  if (mainForm_) mainForm_->Show();
  while (!terminated_) HandleMessage();
}

// Must run inside a catch block: the bare throw rethrows the exception being handled, and with
// none it ends the program. EAbort is dropped silently.
void TApplication::HandleException(TObject* sender) {
  try {
    throw;
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    if (OnException)
      OnException(sender, error);
    else
      ShowException(error);
  } catch (...) {
    const Exception unknown("Unbekannte Ausnahme");
    if (OnException)
      OnException(sender, unknown);
    else
      ShowException(unknown);
  }
}

void TApplication::ShowException(const std::exception& error) {
  TForm* owner = Screen->ActiveForm();
  MessageBoxA(owner ? owner->Handle() : 0, error.what(), Title(), MB_OK | MB_ICONSTOP);
}

void TApplication::PeerActiveChanged(bool active) {
  if (active == active_) return;
  // Set before the handler runs, so a repeated report of the same state from inside it fires
  // nothing.
  active_ = active;
  const TNotifyEvent& handler = active ? OnActivate : OnDeactivate;
  if (handler) RunGuarded(this, [&] { handler(this); });
}

void TApplication::FormDestroyed(TForm* form) {
  if (mainForm_ == form) mainForm_ = nullptr;
}

void TApplication::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == mainForm_) mainForm_ = nullptr;
}

void TApplication::ResetState() {
  DestroyComponents();
  title_.clear();
  mainForm_ = nullptr;
  terminated_ = false;
  OnActivate = nullptr;
  OnDeactivate = nullptr;
  OnException = nullptr;
  TForm::ForgetFramesSeen();
}
