// Reading REGEDIT4 text into the operations it asks for, without touching the registry.
#pragma once
#include <string>
#include <vector>

#include "platform/registry/regfile.h"

namespace registry::detail {

struct RegOperation {
  enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind = kCreateKey;
  int line = 0;
  HKEY root = 0;
  std::string subKey;
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// The operations of text in file order; false with the first malformed line in error.
bool ParseRegText(const std::string& text, std::vector<RegOperation>* ops, ImportError* error);

}  // namespace registry::detail
