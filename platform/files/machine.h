// The emulated machine: where its root, Windows and system directories and runtime folder are.
#pragma once
#include <filesystem>
#include <string>

namespace machine {

// TARN_ROOT, else $XDG_DATA_HOME/tarn, else ~/.local/share/tarn. Created on first use.
std::filesystem::path Root();
std::filesystem::path WindowsDir();  // <root>/windows, created on first use
std::filesystem::path SystemDir();   // <root>/windows/system, created on first use
// Private (0700) per-user folder for sockets, locks and shared blocks of this root.
std::filesystem::path RuntimeDir();

// Tests and tools switch the machine at run time (--root DIR); clears every cached path.
void SetRoot(const std::filesystem::path& root);
// The tools' --root DIR: switches to root only when it is an existing folder, since a mistyped
// path must not become a new, empty machine. Else false with a message naming the path.
bool SetExistingRoot(const std::filesystem::path& root, std::string* error);

// Where the project's own programs live (rundll, tarnctl, ...): TARN_BIN_DIR, else the build's.
std::filesystem::path ProgramDir();

}  // namespace machine
