// The removal steps, each on its own; they raise ERemoveError where the removal has to stop.
#pragma once
#include <filesystem>

#include "uninstaller/glob.h"

// PCI device keys, Run values, ASIO keys, the ASIO COM class and the driver's wave resources.
void RemoveRegistryEntries(const TBuildValues& build);

// Erases the driver's sections of system.ini; a failed write raises the ini file's error.
void EraseDriverSections();
// Deletes the control panel entry of control.ini, passing over a failure.
void DeleteControlPanelEntry();

// Deletes the common driver files; a file that stays (held in use) is passed over.
void DeleteCommonDriverFiles(const TBuildValues& build, const std::filesystem::path& systemDir);
// Deletes the private driver files, the bitstream and the mixer settings; returns how many stayed.
int DeletePrivateDriverFiles(const TBuildValues& build, const std::filesystem::path& systemDir,
                             const std::filesystem::path& windowsDir);

// Deletes the .inf files of the driver database that mention the driver module.
void RemoveDriverInfFiles(const TBuildValues& build, const std::filesystem::path& windowsDir);
