// Reading tarnctl's arguments: cards from 1, pairs by their channels, words in hexadecimal.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tarnctl {

// Thrown for bad arguments: tarnctl prints the message and its usage and exits 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int ParseCard(const std::string& text);        // "1".."4" -> 0..3
int ParsePair(const std::string& text);        // "1-2", "3-4", "5-6", "7-8" -> 0..3
std::uint32_t ParseWord(const std::string& text);  // 32-bit hexadecimal, 0x optional
bool ParseOnOff(const std::string& text);
std::int32_t ParseCode(const std::string& text);   // signed decimal (or 0x hex)
std::uint32_t ParseCount(const std::string& text);  // positive decimal
// Plain decimal digits only ("010" is ten, "0x10" nothing) within [min, max]; false otherwise.
bool ParseDecimal(const std::string& text, std::uint32_t min, std::uint32_t max, std::uint32_t* value);
std::string PairName(int pair);                // 0 -> "1-2"
bool IsPair(const std::string& text);          // exactly one of the pair names

}  // namespace tarnctl
