#include "manager/settings/CfgBinding.h"

#include "forms/comctrls.h"
#include "forms/stdctrls.h"

namespace {

// Lists and bars say what the user changed with OnChange; boxes and buttons with OnClick.
TNotifyEvent& UserEvent(TControl* control) {
  if (auto* list = dynamic_cast<TComboBox*>(control)) return list->OnChange;
  if (auto* bar = dynamic_cast<TTrackBar*>(control)) return bar->OnChange;
  return control->OnClick;
}

}  // namespace

void TCfgBindings::Bind(std::initializer_list<TCfgBinding> rows) {
  for (const TCfgBinding& row : rows) Bind(row);
}

void TCfgBindings::Bind(const TCfgBinding& row) {
  UserEvent(row.control) = [this, action = row.action](TObject*) {
    if (holding_) return;
    if (action()) changed_();
  };
}
