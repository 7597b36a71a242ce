// The removal as the progress window runs it: the six steps with their statuses and progress
// values, the notes and errors it shows, and the restart question at the end.
#pragma once
#include <string>

#include "platform/wintypes.h"
#include "uninstaller/glob.h"

// Where the removal shows how far it has come; each call lets the window repaint.
class TRemovalView {
 public:
  virtual ~TRemovalView() = default;
  virtual void ShowStatus(const std::string& status) = 0;
  virtual void ShowProgress(int percent) = 0;
  // Owner of the message boxes.
  virtual HWND BoxOwner() = 0;
};

class TRemoval {
 public:
  TRemoval(const TBuildValues& build, TRemovalView& view) : build_(build), view_(view) {}

  // Runs every step; true when the user then asked for the restart. An ERemoveError is shown
  // here and ends the removal without the question; any other error is left to the caller.
  bool Run();

 private:
  void RemoveAll();
  bool AskForRestart();
  void Status(const std::string& status) { view_.ShowStatus(status); }
  void Progress(int percent) { view_.ShowProgress(percent); }

  const TBuildValues& build_;
  TRemovalView& view_;
};
