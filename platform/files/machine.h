// The emulated machine: where its root, Windows and system directories and runtime folder are.
#pragma once
#include <filesystem>
#include <string>

namespace machine {

// TARN_ROOT, else $XDG_DATA_HOME/tarn, else ~/.local/share/tarn. Never made here: a mistyped
// path must not become a new, empty machine, so only the installation makes one (MakeRoot).
std::filesystem::path Root();
std::filesystem::path WindowsDir();  // <root>/windows, created on first use in an existing root
std::filesystem::path SystemDir();   // <root>/windows/system, likewise
// Private (0700) per-user folder for sockets, locks and shared blocks of this root.
std::filesystem::path RuntimeDir();

// Tests and tools switch the machine at run time (--root DIR); clears every cached path.
void SetRoot(const std::filesystem::path& root);
// The rule every tool holds its machine to, whether it came from --root DIR, TARN_ROOT or the
// default: the root must be an existing folder. Else false with a message naming the path.
bool CheckRoot(std::string* error);
// The tools' --root DIR: SetRoot, then CheckRoot.
bool SetExistingRoot(const std::filesystem::path& root, std::string* error);
// The installation's: makes the root (private to the user) unless it is there; false with a
// message naming the path when it cannot.
bool MakeRoot(std::string* error);

// Where the project's own programs live (rundll, tarnctl, ...): TARN_BIN_DIR, else the build's.
std::filesystem::path ProgramDir();

}  // namespace machine
