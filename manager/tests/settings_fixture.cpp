/*
 * Prepares the machine, the forms and the logged configuration entry for a settings test. SetUp
 * points TARN_BIN_DIR at the log's directory before the configuration is read; TearDown frees the
 * windows first and then puts the variable back. An action inside a modal loop arrives as a
 * message to a ModalAction's own window, because the call that opened the modal dialog has not
 * returned yet.
 */
#include "manager/tests/settings_fixture.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <thread>

#include "manager/driverlink/DeviceMap.h"
#include "manager/shell/about.h"
#include "platform/user/messages.h"
#include "platform/user/user.h"

void SettingsTest::SetUp() {
  Install(4);
  if (const char* old = std::getenv("TARN_BIN_DIR")) {
    hadBin_ = true;
    oldBin_ = old;
  }
  setenv("TARN_BIN_DIR", log_.Dir().c_str(), 1);

  Application->Initialize();
  Application->CreateForm(AboutBox);
  MixControlWnd = NewForm<TMixControlWnd>(Application);
  ASSERT_TRUE(ReadConfigBlock(block));
  // Drops the read above from the log, so that a test starts with an empty one.
  Requests();
}

void SettingsTest::TearDown() {
  mgrtest::FreeManagerWindows();
  if (hadBin_) {
    setenv("TARN_BIN_DIR", oldBin_.c_str(), 1);
  } else {
    unsetenv("TARN_BIN_DIR");
  }
}

TdlgCfg* SettingsTest::OpenFromControlWindow() {
  MixControlWnd->chkSettings->SetChecked(true);
  return dlgCfg;
}

TdlgCfg* SettingsTest::MakeDialog(int index) {
  return NewForm<TdlgCfg>(MixControlWnd, block, index, deviceMap.numCards);
}

ConfigRecord SettingsTest::CardRecord(int card) {
  ConfigBlock stored{};
  EXPECT_TRUE(ReadConfigBlock(stored));
  Requests();
  return stored.Records[card - 1];
}

ModalAction::ModalAction(std::function<void()> action, std::function<bool()> ready)
    : action_(std::move(action)), ready_(std::move(ready)) {
  window_ = CreateWindowHandle([this](HWND, UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message != WM_USER) return 0;
    if (ready_()) {
      action_();
    } else {
      // A little later: a message posted at once would keep the queue from ever running empty.
      std::thread([window = window_] {
        // The detached thread may outlive the ModalAction, so it holds a copy of the handle, not
        // the object.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PostMessageA(window, WM_USER, 0, 0);
      }).detach();
    }
    return 0;
  }, false);
}

ModalAction::~ModalAction() { DestroyWindow(window_); }

void ModalAction::Post() { PostMessageA(window_, WM_USER, 0, 0); }

TPoint TrackBarKnob(const TTrackBar* bar) {
  constexpr int kKnob = 11;
  const int span = bar->Width() - kKnob;
  // With width 111, range 0 to 10 and position 4, x is 5 + 100 * 4 / 10 = 45; max keeps an empty
  // range from dividing by zero.
  return {kKnob / 2 + span * (bar->Position() - bar->Min()) / std::max(1, bar->Max() - bar->Min()), bar->Height() / 2};
}

TdlgCfg* NextDialog(TdlgCfg* opener) {
  for (int i = opener->ComponentCount() - 1; i >= 0; --i) {
    if (auto* dialog = dynamic_cast<TdlgCfg*>(opener->Components(i))) return dialog;
  }
  return nullptr;
}
