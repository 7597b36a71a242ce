/*
 * Makes the settings dialog's controls one at a time. Most makers go through Captioned, which
 * creates the control and lets Place give it name, bounds, parent and font; the maker then adds
 * what its own type needs. Sheets take their place from the page control instead. EnableTree works
 * on the finished tree of controls.
 */
#include "manager/settings/CfgControls.h"

namespace cfgctl {

namespace {

// A null name leaves the control unnamed. The font comes after the parent, so the control ends up
// with the form's plain font even inside a bold group box.
void Place(TForm* form, TWinControl* parent, TControl* control, const char* name, TPlace place) {
  if (name) control->SetName(name);
  control->SetBounds(place.left, place.top, place.width, place.height);
  control->SetParent(parent);
  control->Font()->Assign(*form->Font());
}

template <class T>
T* Captioned(TForm* form, TWinControl* parent, const char* name, const char* german, const char* english,
             TPlace place) {
  auto* control = new T(form);
  Place(form, parent, control, name, place);
  control->SetCaptionGerman(german);
  control->SetCaptionEnglish(english);
  return control;
}

}  // namespace

TExtGroupBox* Group(TForm* form, TWinControl* parent, const char* name, const char* german,
                    const char* english, TPlace place) {
  auto* group = Captioned<TExtGroupBox>(form, parent, name, german, english, place);
  // Bold has to follow Captioned, because Place overwrites the whole font with the form's.
  group->Font()->SetStyle(fsBold);
  return group;
}

TPanel* InnerPanel(TForm* form, TGroupBox* group) {
  constexpr int kSide = 8, kTop = 15, kBottom = 7;
  constexpr TColor kLightGrey = 14803425;  // red, green and blue 225 each
  auto* panel = new TPanel(form);
  // The size is taken from the group once, so the group needs its final bounds first: a group of
  // 427 by 445 gets a panel of 411 by 423.
  Place(form, group, panel, nullptr,
        {kSide, kTop, group->Width() - 2 * kSide, group->Height() - kTop - kBottom});
  panel->SetBevelInner(bvNone);
  panel->SetBevelOuter(bvLowered);
  panel->SetColor(kLightGrey);
  return panel;
}

TExtLabel* Label(TForm* form, TWinControl* parent, const char* german, const char* english, int left, int top) {
  // The width of 0 is only a start value, as the label sizes itself to its caption unless a caller
  // turns that off.
  auto* label = Captioned<TExtLabel>(form, parent, nullptr, german, english, {left, top, 0, 13});
  return label;
}

TExtLabel* BlueLabel(TForm* form, TWinControl* parent, const char* german, const char* english, int left, int top) {
  TExtLabel* label = Label(form, parent, german, english, left, top);
  label->Font()->SetColor(clBlue);
  return label;
}

TExtCheckBox* CheckBox(TForm* form, TWinControl* parent, const char* name, const char* german,
                       const char* english, TPlace place, int tag) {
  auto* box = Captioned<TExtCheckBox>(form, parent, name, german, english, place);
  box->SetTag(tag);
  return box;
}

TExtRadioButton* Radio(TForm* form, TWinControl* parent, const char* name, const char* german,
                       const char* english, TPlace place) {
  return Captioned<TExtRadioButton>(form, parent, name, german, english, place);
}

TExtButton* Button(TForm* form, TWinControl* parent, const char* name, const char* german, const char* english,
                   TPlace place) {
  return Captioned<TExtButton>(form, parent, name, german, english, place);
}

TComboBox* List(TForm* form, TWinControl* parent, const char* name, TPlace place,
                std::initializer_list<const char*> items) {
  auto* list = new TComboBox(form);
  Place(form, parent, list, name, place);
  list->SetStyle(csDropDownList);
  // No entry is selected here, so callers must cope with a negative index.
  for (const char* item : items) list->Items()->Add(item);
  return list;
}

TTrackBar* Bar(TForm* form, TWinControl* parent, const char* name, TPlace place, int min, int max, int pageSize,
               int position) {
  auto* bar = new TTrackBar(form);
  Place(form, parent, bar, name, place);
  bar->SetMax(max);
  bar->SetMin(min);
  bar->SetPageSize(pageSize);
  bar->SetFrequency(1);
  // The position follows the range, since a bar keeps its position within the limits it has at
  // that moment.
  bar->SetPosition(position);
  return bar;
}

TTabSheet* Sheet(TForm* form, TPageControl* pages, const char* name, const char* caption) {
  auto* sheet = new TTabSheet(form);
  sheet->SetName(name);
  sheet->SetCaption(caption);
  sheet->SetPageControl(pages);
  return sheet;
}

// Children that were disabled for a reason of their own are enabled too, so such rules must be
// applied again afterwards.
void EnableTree(TControl* control, bool enabled) {
  control->SetEnabled(enabled);
  if (auto* container = dynamic_cast<TWinControl*>(control)) {
    for (int i = 0; i < container->ControlCount(); ++i) EnableTree(container->Controls(i), enabled);
  }
}

}  // namespace cfgctl
