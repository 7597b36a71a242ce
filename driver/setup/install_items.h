// What the card's installation puts on the machine, as a list of items that can be laid down and
// checked one by one. The uninstaller removes exactly these.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace tarnsetup {

enum class Line { Tarn, Corvo };

struct Options {
  Line line = Line::Tarn;
  int cards = 2;
};

struct Item {
  std::string description;
  std::function<bool()> install;  // false with a message on stderr when it cannot be done
  std::function<bool()> present;
  // What stands where the item belongs and is of the wrong kind (a folder where a file must be),
  // as a message naming the path; empty when nothing is in the way.
  std::function<std::string()> obstacle = [] { return std::string(); };
};

std::vector<Item> InstallationItems(const Options& options);

// Whether nothing of the wrong kind stands where an item or hardware.ini belongs; else false,
// each obstacle named on stderr. Checked before anything is laid down, and by the status.
bool NothingInTheWay(const std::vector<Item>& items);

// Whether every folder the installation puts files in is a folder or can become one; false with a
// message naming the path when a file (or anything else) stands where a folder must be. Checked
// before anything is laid down, so that such a machine is left as it was.
bool FoldersCanBeMade();

// The simulated hardware beside the installation (not part of it: the uninstaller leaves it).
std::string DefaultHardwareIni(int cards);
// Writes hardware.ini into the machine root unless there is one.
bool WriteDefaultHardware(int cards);

}  // namespace tarnsetup
