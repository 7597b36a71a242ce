// Laying down and looking at a test machine's registry keys, profile files and files.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/registry.h"

namespace uninsttest {

using StringValues = std::vector<std::pair<std::string, std::string>>;

void WriteKey(HKEY root, const std::string& path, const StringValues& values = {});
void WriteDwordValue(HKEY root, const std::string& path, const std::string& name, DWORD value);
bool KeyExists(HKEY root, const std::string& path);
bool ValueExists(HKEY root, const std::string& path, const std::string& name);

void WriteFile(const std::filesystem::path& path, const std::string& text = "x\n");

// Every file below dir (relative path → text with blank lines dropped), the registry files aside.
std::map<std::string, std::string> FileTree(const std::filesystem::path& dir);

}  // namespace uninsttest
