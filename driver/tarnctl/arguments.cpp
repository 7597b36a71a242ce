/*
 * Turns command-line words into the numbers and flags that tarnctl's commands work with. A parser
 * returns a value already in range or throws UsageError quoting the word, except ParseDecimal,
 * which returns false so that its callers can word their own message. PairName alone defines how a
 * pair is spelled: PairIndex searches its results, and IsPair and ParsePair differ only in what
 * they make of a miss.
 */
#include "driver/tarnctl/arguments.h"

#include <cstdlib>

#include "driver/protocol/protocol.h"
#include "driver/protocol/source_text.h"

namespace tarnctl {

int ParseCard(const std::string& text) {
  long long v = 0;
  // The range is tested on the long long, before the cast, so a huge number cannot wrap round into
  // a valid card.
  if (!tarn::proto::ParseInt(text, v) || v < 1 || v > tarn::proto::kMaxCards) {
    throw UsageError("card '" + text + "' is not 1 to 4");
  }
  return static_cast<int>(v - 1);
}

std::string PairName(int pair) {
  // Pair 2 gives 2*2+1 and 2*2+2, so "5-6".
  return std::to_string(pair * 2 + 1) + "-" + std::to_string(pair * 2 + 2);
}

namespace {

int PairIndex(const std::string& text) {
  for (int p = 0; p < tarn::proto::kPairsPerCard; ++p) {
    if (text == PairName(p)) return p;
  }
  return -1;
}

}  // namespace

bool IsPair(const std::string& text) { return PairIndex(text) >= 0; }

int ParsePair(const std::string& text) {
  const int pair = PairIndex(text);
  if (pair < 0) throw UsageError("pair '" + text + "' is not one of 1-2, 3-4, 5-6, 7-8");
  return pair;
}

std::uint32_t ParseWord(const std::string& text) {
  const std::string digits = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 ? text.substr(2) : text;
  // The prefix is gone by now, so the limit counts digits alone: eight fill 32 bits exactly, and a
  // bare "0x" is refused as empty.
  const bool hex = !digits.empty() && digits.size() <= 8 &&
                   digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (!hex) throw UsageError("value '" + text + "' is not a 32-bit hexadecimal word");
  return static_cast<std::uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
}

bool ParseOnOff(const std::string& text) {
  if (text == "on") return true;
  if (text == "off") return false;
  throw UsageError("'" + text + "' is neither on nor off");
}

std::int32_t ParseCode(const std::string& text) {
  long long v = 0;
  if (!tarn::proto::ParseInt(text, v) || v < INT32_MIN || v > INT32_MAX) {
    throw UsageError("'" + text + "' is not a 32-bit number");
  }
  return static_cast<std::int32_t>(v);
}

bool ParseDecimal(const std::string& text, std::uint32_t min, std::uint32_t max, std::uint32_t* value) {
  // Ten digits reach at most 9999999999, which fits the type below, so stoull cannot throw. On
  // failure *value stays untouched.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const unsigned long long v = std::stoull(text);
  if (v < min || v > max) return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

std::uint32_t ParseCount(const std::string& text) {
  std::uint32_t count = 0;
  if (!ParseDecimal(text, 1, 1000000000, &count)) throw UsageError("'" + text + "' is not a positive count");
  return count;
}

}  // namespace tarnctl
