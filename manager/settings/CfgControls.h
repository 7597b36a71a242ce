// Small makers for the settings dialog's controls: each creates a control owned by the dialog,
// places it in its parent and gives it the dialog's plain font (group boxes keep their bold one).
#pragma once
#include <initializer_list>
#include <string>

#include "forms/comctrls.h"
#include "forms/extctrls.h"
#include "forms/forms.h"
#include "forms/stdctrls.h"
#include "manager/controls/Class_b.h"

struct TPlace {
  int left, top, width, height;
};

namespace cfgctl {

TExtGroupBox* Group(TForm* form, TWinControl* parent, const char* name, const char* german,
                    const char* english, TPlace place);
// The sunken, light grey panel that fills a group box under its caption and holds its controls.
TPanel* InnerPanel(TForm* form, TGroupBox* group);
TExtLabel* Label(TForm* form, TWinControl* parent, const char* german, const char* english, int left, int top);
// A label in the settings' blue, for the captions over a row of choices.
TExtLabel* BlueLabel(TForm* form, TWinControl* parent, const char* german, const char* english, int left, int top);
TExtCheckBox* CheckBox(TForm* form, TWinControl* parent, const char* name, const char* german,
                       const char* english, TPlace place, int tag = 0);
TExtRadioButton* Radio(TForm* form, TWinControl* parent, const char* name, const char* german,
                       const char* english, TPlace place);
TExtButton* Button(TForm* form, TWinControl* parent, const char* name, const char* german, const char* english,
                   TPlace place);
// A drop-down list that offers only its entries.
TComboBox* List(TForm* form, TWinControl* parent, const char* name, TPlace place,
                std::initializer_list<const char*> items = {});
TTrackBar* Bar(TForm* form, TWinControl* parent, const char* name, TPlace place, int min, int max, int pageSize,
               int position);
TTabSheet* Sheet(TForm* form, TPageControl* pages, const char* name, const char* caption);
// Enables or disables a control and everything inside it, at any depth.
void EnableTree(TControl* control, bool enabled);

}  // namespace cfgctl
