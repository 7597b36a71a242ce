// Name comparisons of the removal: both sides upper-cased, ASCII letters only.
#pragma once
#include <string>

std::string UpperCaseAscii(std::string text);
bool SameName(const std::string& a, const std::string& b);
bool ContainsName(const std::string& text, const std::string& name);
