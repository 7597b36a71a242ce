// Rows written into a machine root's registry.db behind the registry's back: what a damaged store,
// or one written by an older version, may hold.
#pragma once
#include <filesystem>
#include <string>

namespace registry_rows {

// Runs SQL on root's registry.db (made by the registry beforehand); a failure fails the test.
void Run(const std::filesystem::path& root, const std::string& sql);

// A chain of keys "HKEY_LOCAL_MACHINE\top\k\k\..." of the given number of levels below the root
// key, each holding one value "v". Once per root.
void AddChain(const std::filesystem::path& root, const std::string& top, int levels);

}  // namespace registry_rows
