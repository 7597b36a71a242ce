// The demo's tour: a private desktop with the theme's background, the steps walked on it, the
// screenshots taken, and the programs it starts. A step that fails throws TourFailed.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testsupport/desktop.h"
#include "testsupport/processes.h"

namespace demo {

// The manager's control window, as the window manager shows its title.
inline constexpr char kControlWindow[] = "Tarn 8 Midi";

struct TourFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Tour {
 public:
  explicit Tour(std::filesystem::path out);

  const testsupport::Desktop& Desktop() const { return *desktop_; }
  // Names the step that follows; a failure names the last one.
  void Step(const std::string& what);
  const std::string& CurrentStep() const { return step_; }
  std::size_t ShotCount() const;

  // Pictures in the output folder, as name.png: the whole screen, a window with its frame.
  void Shot(const std::string& name) const;
  void WindowShot(const std::string& title, const std::string& name) const;
  const std::filesystem::path& Out() const { return out_; }

  // Waits, and fails the step when what never holds.
  void Expect(const std::function<bool()>& what, const std::string& description,
              std::chrono::milliseconds timeout = std::chrono::seconds(15)) const;
  std::string Window(const std::string& title) const;
  void Gone(const std::string& title) const;
  // A window that has just shown paints what it shows a moment later.
  static void Settle(std::chrono::milliseconds time = std::chrono::milliseconds(300));

  // The manager on the desktop, its control window opened from the tray.
  std::unique_ptr<testsupport::Process> StartManager() const;
  std::string OpenControlWindow() const;
  // Ends the manager as the session would, and fails unless it ends cleanly.
  void StopManager(std::unique_ptr<testsupport::Process> manager) const;
  // A tool of the simulated card, whose output is returned; fails when it fails.
  std::string Tool(const std::string& name, const std::vector<std::string>& args) const;

 private:
  std::filesystem::path out_;
  std::string step_ = "start";
  std::optional<testsupport::Desktop> desktop_;
};

// The parts of the tour, in the order they run; each leaves no program running.
void TrayAndUninstallerTour(Tour& tour);
void MixersTour(Tour& tour);
void SettingsTour(Tour& tour);
void StoryTour(Tour& tour);
void RenderedPictures(Tour& tour);

}  // namespace demo
