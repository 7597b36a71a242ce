// The fixture of the tests that show the progress window: the toolkit is started once per test
// program, each test gets a fresh machine root and recorded message boxes.
#pragma once
#include <gtest/gtest.h>

#include "forms/forms.h"
#include "testsupport/msgbox_recorder.h"
#include "testsupport/temp_root.h"

class UninstallerTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void TearDown() override {
    Application->ResetState();
    Application->ProcessMessages();
  }

  testsupport::TempMachineRoot root;
  testsupport::MessageBoxRecorder boxes;
};
