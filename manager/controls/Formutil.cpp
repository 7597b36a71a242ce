#include "manager/controls/Formutil.h"

#include "forms/winpos.h"

void SetStayOnTop(TForm* form, bool on) {
  SetWindowPos(form->Handle(), on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}
