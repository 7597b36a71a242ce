/*
 * Carries out the flags of one call on the form behind the handle in a fixed order: topmost band,
 * bounds, visibility, activation. Activation comes last because it depends on the visibility just
 * set.
 */
#include "forms/winpos.h"

#include "forms/forms.h"

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  auto* form = dynamic_cast<TForm*>(FindControl(hwnd));
  if (!form) return 0;
  if (!(flags & SWP_NOZORDER)) {
    // Other values, such as HWND_TOP, leave the form's place in the order alone.
    if (insertAfter == HWND_TOPMOST) form->SetTopMost(true);
    if (insertAfter == HWND_NOTOPMOST) form->SetTopMost(false);
  }
  const bool move = !(flags & SWP_NOMOVE);
  const bool size = !(flags & SWP_NOSIZE);
  if (move || size) {
    // What a flag excludes keeps its present value.
    form->SetBounds(move ? x : form->Left(), move ? y : form->Top(), size ? cx : form->Width(),
                    size ? cy : form->Height());
  }
  if (flags & SWP_SHOWWINDOW) form->Show();
  if (flags & SWP_HIDEWINDOW) form->Hide();
  if (!(flags & SWP_NOACTIVATE) && form->Visible()) form->Activate();
  return 1;
}
