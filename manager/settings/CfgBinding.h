// The settings pages' controls bound to the record they edit. Each control's click (boxes, radio
// buttons) or change (lists, bars) runs its binding's action; while the dialog writes its own
// controls, their events are its own writes and no action runs.
#pragma once
#include <functional>
#include <initializer_list>
#include <utility>

#include "forms/controls.h"
#include "platform/kit/scoped_flag.h"

// What a user's change of a control does to the record; true when that makes Apply possible.
using TCfgAction = std::function<bool()>;

// An action that always changes the record.
inline TCfgAction Edit(std::function<void()> store) {
  return [store = std::move(store)] {
    store();
    return true;
  };
}

struct TCfgBinding {
  TControl* control;
  TCfgAction action;
};

class TCfgBindings {
 public:
  // changed: runs after an action that returned true.
  explicit TCfgBindings(std::function<void()> changed) : changed_(std::move(changed)) {}

  void Bind(std::initializer_list<TCfgBinding> rows);
  void Bind(const TCfgBinding& row);
  // While the result lives, the bound controls' events are the dialog's own writes.
  [[nodiscard]] kit::ScopedFlag Hold() { return kit::ScopedFlag(holding_); }

 private:
  std::function<void()> changed_;
  bool holding_ = false;
};
