/*
 * Wraps the private desktop and the programs run on it so that a false result, a timeout or an
 * unwanted exit code becomes an exception, and callers need no checks of their own. The
 * constructor prepares the output folder and then the desktop, which the window, screenshot and
 * manager methods use without testing for it. StartManager hands the process to its caller, who
 * either gives it back to StopManager or lets the manager end by another route. Step's text is
 * kept so that main can name the step that threw.
 */
#include "demo/tour.h"

#include <signal.h>

#include <iostream>
#include <thread>

#include "testsupport/child.h"
#include "testsupport/wait.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace demo {

Tour::Tour(fs::path out) : out_(std::move(out)) {
  fs::create_directories(out_);
  // Old pictures go first, so that ShotCount does not include those of an earlier run; files with
  // other extensions stay.
  for (const auto& entry : fs::directory_iterator(out_)) {
    if (entry.path().extension() == ".png") fs::remove(entry.path());
  }
  Step("starting the desktop");
  desktop_.emplace(testsupport::Desktop::Background::Theme);
  if (!desktop_->Ready()) throw TourFailed("the desktop did not start (Xvfb, icewm)");
  std::cout << "  virtual display " << desktop_->Name() << std::endl;
}

void Tour::Step(const std::string& what) {
  step_ = what;
  std::cout << "demo: " << what << std::endl;
}

// Counts files, not calls: two shots under one name count once, and pictures copied in by
// RenderedPictures count too.
std::size_t Tour::ShotCount() const {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(out_)) count += entry.path().extension() == ".png";
  return count;
}

void Tour::Shot(const std::string& name) const {
  const fs::path path = out_ / (name + ".png");
  if (!desktop_->Screenshot(path)) throw TourFailed("no screenshot " + path.string());
  std::cout << "  -> out/screenshots/" << name << ".png" << std::endl;
}

void Tour::WindowShot(const std::string& title, const std::string& name) const {
  // Does not use the wait in Window(), so the caller must already have the window up.
  const std::string window = desktop_->FindWindow(title);
  if (window.empty()) throw TourFailed("no window \"" + title + "\" to take");
  const fs::path path = out_ / (name + ".png");
  if (!desktop_->WindowScreenshot(window, path)) throw TourFailed("no screenshot " + path.string());
  std::cout << "  -> out/screenshots/" << name << ".png" << std::endl;
}

// The condition may be evaluated many times before it holds, so it should only read state.
void Tour::Expect(const std::function<bool()>& what, const std::string& description,
                  std::chrono::milliseconds timeout) const {
  if (!testsupport::WaitFor(what, timeout)) throw TourFailed("gave up waiting for: " + description);
}

std::string Tour::Window(const std::string& title) const {
  const std::string window = desktop_->WaitForWindow(title, 15s);
  if (window.empty()) throw TourFailed("gave up waiting for the window \"" + title + "\"");
  return window;
}

void Tour::Gone(const std::string& title) const {
  if (!desktop_->WaitUntilGone(title)) throw TourFailed("the window \"" + title + "\" stays");
}

void Tour::Settle(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

std::unique_ptr<testsupport::Process> Tour::StartManager() const {
  auto manager = std::make_unique<testsupport::Process>(testsupport::ProgramPath("tarnmgr"), std::vector<std::string>{},
                                                        desktop_->Env());
  // Started says nothing about the tray icon; callers that need the icon wait for it separately.
  if (!manager->Started()) throw TourFailed("tarnmgr did not start");
  return manager;
}

std::string Tour::OpenControlWindow() const {
  if (!desktop_->OpenFromTray(kControlWindow)) throw TourFailed("no control window from the tray icon");
  return Window(kControlWindow);
}

// Takes ownership, so the process object is gone afterwards even when this throws. Only an exit
// code of 0 passes.
void Tour::StopManager(std::unique_ptr<testsupport::Process> manager) const {
  manager->Signal(SIGTERM);
  if (manager->Wait(10s) != 0) throw TourFailed("tarnmgr did not end cleanly");
}

std::string Tour::Tool(const std::string& name, const std::vector<std::string>& args) const {
  const testsupport::ChildResult result = testsupport::RunProgram(name, args);
  // Callers for whom a nonzero code is a valid answer use RunProgram instead.
  if (result.exitCode != 0) throw TourFailed(name + " failed: " + result.err);
  return result.out;
}

}  // namespace demo
