// The build's version block as the program shows it (--version).
#pragma once
#include <string>

#include "uninstaller/glob.h"

// One "Name: value" line for each entry of the block.
std::string VersionBlockText(const TBuildValues& build);
