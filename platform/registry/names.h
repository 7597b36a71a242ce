// The names the registry holds: only those that REGEDIT4 text carries back unchanged, so that every
// export imports again.
#pragma once
#include <string_view>

namespace registry::detail {

// What is wrong with a key name (one step of a path), or nullptr when the registry takes it.
const char* KeyNameFault(std::string_view name);
// What is wrong with a value name, or nullptr when the registry takes it ("" is the default value).
const char* ValueNameFault(std::string_view name);

}  // namespace registry::detail
