// The settings dialog on a 4-card machine: the control window as the start-up makes it, the
// dialog opened through its box or made directly on a block, and every request that reaches the
// driver's configuration entry written down by a stand-in rundll that then runs the real one.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "manager/settings/frmCfg.h"
#include "manager/shell/Mixctrl.h"
#include "manager/tests/card_machine.h"
#include "manager/tests/request_log.h"
#include "manager/tests/started_application.h"
#include "testsupport/msgbox_recorder.h"

class SettingsTest : public mgrtest::CardMachine {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The command words of the configuration requests since the last call, in order.
  std::vector<std::string> Requests() { return log_.Take(); }
  // Makes rundll impossible to start, so that every request fails.
  void BreakRundll() { log_.BreakRundll(); }
  // Ticks "Einstellungen" in the control window; the first card's dialog or null.
  TdlgCfg* OpenFromControlWindow();
  // A dialog of card index on `block` (owned by the control window, not shown).
  TdlgCfg* MakeDialog(int index);
  // The stored record of a card slot (1..4) as the card service keeps it; the request that reads
  // it is not logged.
  ConfigRecord CardRecord(int card);

  ConfigBlock block{};
  // Started before the recorder: starting the toolkit installs its own boxes over the recorder.
  mgrtest::StartedApplication application_;
  testsupport::MessageBoxRecorder boxes_;

 private:
  mgrtest::RequestLog log_;
  std::string oldBin_;
  bool hadBin_ = false;
};

// Runs an action from within a modal loop (a dialog shown with ShowModal), as a person acts on
// a modal window: once posted, the action waits, message by message, until ready holds.
class ModalAction {
 public:
  explicit ModalAction(std::function<void()> action, std::function<bool()> ready = [] { return true; });
  ~ModalAction();
  ModalAction(const ModalAction&) = delete;
  ModalAction& operator=(const ModalAction&) = delete;
  void Post();

 private:
  std::function<void()> action_;
  std::function<bool()> ready_;
  HWND window_;
};
// The middle of a horizontal track bar's knob, in the bar's client coordinates (the knob is 11
// pixels wide and runs the bar's width).
TPoint TrackBarKnob(const TTrackBar* bar);
// The newest settings dialog owned by a dialog (the one ">>" opened), or null.
TdlgCfg* NextDialog(TdlgCfg* opener);
