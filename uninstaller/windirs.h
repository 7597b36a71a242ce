// The system and Windows directories of the machine the removal works on.
#pragma once
#include <filesystem>

std::filesystem::path SystemDirectory();
std::filesystem::path WindowsDirectory();
