// The control window's handling of a box that opens and closes a mixer window: ticked, the
// window is made and shown when it reports itself ready, or the box goes back; cleared, the
// window is closed and freed. Pending messages are handled before returning, so that what the
// window's creation queued is handled at once.
#pragma once
#include "forms/forms.h"
#include "forms/stdctrls.h"
#include "forms/sysutils.h"
#include "manager/controls/Formutil.h"

template <class Mixer>
void MixerBoxClick(TForm* controlWindow, TCheckBox* box, Mixer*& window) {
  if (box->Checked() && window == nullptr) {
    try {
      window = NewForm<Mixer>(controlWindow);
      if (window->Ready()) {
        window->Show();
      } else {
        box->SetChecked(false);
      }
    } catch (const EAbort&) {
      // A device that cannot be opened: the window is not made, without a word.
      box->SetChecked(false);
    } catch (...) {
      box->SetChecked(false);
      throw;
    }
  } else if (!box->Checked()) {
    CloseAndFreeForm(window);
  }
  Application->ProcessMessages();
}

// Whether a WM_WINDOW_CLOSED names this window (lParam is the closing window's handle).
template <class Window>
bool ClosedWindowIs(LPARAM closed, Window* window) {
  return window != nullptr && closed != 0 && static_cast<LPARAM>(window->Handle()) == closed;
}
