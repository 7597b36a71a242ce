// A window built in its design phase (so that every control is loaded, as on the manager's own
// windows), for the tests of the form services.
#pragma once
#include <functional>
#include <string>

#include "forms/extctrls.h"
#include "forms/tests/forms_fixture.h"

class TBuiltForm : public TTestForm {
 public:
  TBuiltForm(TComponent* owner, const std::function<void(TBuiltForm*)>& build) : TTestForm(owner) {
    build(this);
  }

  // A control owned by the window, named (when a name is given) and placed in parent.
  template <class T>
  T* Add(TWinControl* parent, const std::string& name, int left, int top, int width = 40,
         int height = 17) {
    auto* control = new T(this);
    control->SetName(name);
    control->SetBounds(left, top, width, height);
    control->SetParent(parent);
    return control;
  }
};

class FormutilTest : public FormsTest {
 protected:
  void TearDown() override {
    if (form) form->Free();
    FormsTest::TearDown();
  }
  TBuiltForm* Build(const std::function<void(TBuiltForm*)>& build) {
    form = NewForm<TBuiltForm>(Application, build);
    return form;
  }

  TBuiltForm* form = nullptr;
};
