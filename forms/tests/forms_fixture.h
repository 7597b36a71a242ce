// The fixture of the form library's tests: the toolkit is started once per test program (on
// Qt's offscreen platform under ctest); each test gets a fresh machine root, recorded message
// boxes, and a clean application object afterwards.
#pragma once
#include <gtest/gtest.h>

#include "forms/forms.h"
#include "testsupport/msgbox_recorder.h"
#include "testsupport/temp_root.h"

class FormsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void TearDown() override {
    Application->ResetState();
    Application->ProcessMessages();
  }

  testsupport::TempMachineRoot root_;
  testsupport::MessageBoxRecorder boxes_;
};

// A form owned by the application, with design values set by the test.
class TTestForm : public TForm {
 public:
  explicit TTestForm(TComponent* owner) : TForm(owner) {
    SetBounds(100, 100, 300, 200);
    Font()->SetName("MS Sans Serif");
    Font()->SetHeight(-11);
  }
};
