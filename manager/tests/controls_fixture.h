// Controls under test sit on a host form of the real form library (toolkit offscreen), in a fresh
// machine root. Tests of pure component logic may use a bare host panel instead, which has no
// toolkit side.
#pragma once
#include <gtest/gtest.h>

#include "forms/extctrls.h"
#include "forms/forms.h"
#include "testsupport/temp_root.h"

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Initialize();
    form = NewForm<TForm>(Application);
    form->SetBounds(0, 0, 400, 360);
    host = new TPanel(form);
    // The client area the form really has: without the frame a window of its kind was given.
    host->SetBounds(0, 0, form->ClientWidth(), form->ClientHeight());
    host->SetParent(form);
  }
  void TearDown() override {
    form->Free();
    Application->ProcessMessages();
  }
  void ShowForm() {
    form->Show();
    Application->ProcessMessages();
  }

  testsupport::TempMachineRoot root;
  TForm* form = nullptr;
  TPanel* host = nullptr;
};
