/*
 * Win32 calls behind two window helpers: a band change through SetWindowPos and the answer to the
 * sizing query.
 */
#include "manager/controls/Formutil.h"

#include "forms/winpos.h"

void SetStayOnTop(TForm* form, bool on) {
  SetWindowPos(form->Handle(), on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void HoldWindowHeight(TMessage& message, LONG minWidth, LONG maxWidth, LONG height) {
  auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
  info->ptMaxSize = POINT{maxWidth, height};
  info->ptMaxPosition = POINT{0, 0};
  // Equal minimum and maximum heights are what hold the height; only the width keeps a range.
  info->ptMinTrackSize = POINT{minWidth, height};
  info->ptMaxTrackSize = POINT{maxWidth, height};
  message.Result = 0;
}
