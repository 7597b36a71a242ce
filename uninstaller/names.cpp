/*
 * Folds both sides to ASCII upper case before comparing, independent of the locale.
 */
#include "uninstaller/names.h"

#include <algorithm>

std::string UpperCaseAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return text;
}

bool SameName(const std::string& a, const std::string& b) {
  return UpperCaseAscii(a) == UpperCaseAscii(b);
}

// Matches anywhere in the text: "tarndrv.drv" is found in "x=TARNDRV.DRV,1".
bool ContainsName(const std::string& text, const std::string& name) {
  return UpperCaseAscii(text).find(UpperCaseAscii(name)) != std::string::npos;
}
