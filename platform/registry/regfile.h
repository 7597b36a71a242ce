// The registry as REGEDIT4 text, for tools and installers: export of a tree, import of a file.
#pragma once
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace registry {

// Splits "HKEY_LOCAL_MACHINE\Software\X" (also HKLM, HKCU, HKCR) into its root and the rest.
// False when the path does not start with a known root.
bool SplitRootPath(const std::string& path, HKEY* root, std::string* subKey);

// The tree below path (every root when empty) in REGEDIT4 text: each key with its values in
// creation order, subkeys after it by name; without subtree only the key's own values. A key or
// value that import would refuse (a name the registry does not take, or a key deeper than
// kMaxKeyDepth: only a damaged store or one of an older version holds one) fails the export with
// ERROR_INVALID_DATA, and *refused names it and its fault.
LONG ExportText(const std::string& path, std::string* text, bool subtree = true, std::string* refused = nullptr);

// The names of the subkeys of path, by name, found in one pass.
LONG SubkeyNames(const std::string& path, std::vector<std::string>* names);

struct ImportError {
  int line = 0;          // 1-based, 0 when the text itself was fine
  std::string message;
};
// Applies REGEDIT4 text ("[key]", "[-key]", "name"=data, "name"=-) as one transaction: text with
// an error changes nothing and the error names its line.
LONG ImportText(const std::string& text, ImportError* error);

}  // namespace registry
