#include "platform/registry/names.h"

#include "platform/registry/registry.h"

namespace registry::detail {
namespace {

// A line break would end the line that carries the name, and a zero byte the C string of the API.
const char* CharacterFault(std::string_view name, const char* lineBreak, const char* zero) {
  if (name.find_first_of("\r\n") != std::string_view::npos) return lineBreak;
  if (name.find('\0') != std::string_view::npos) return zero;
  return nullptr;
}

}  // namespace

const char* KeyNameFault(std::string_view name) {
  if (name.empty()) return "empty key name";
  if (name.size() > kMaxKeyNameLength) return "key name longer than 255 characters";
  if (name.find('\\') != std::string_view::npos) return "key name with a '\\'";
  return CharacterFault(name, "key name with a line break", "key name with a zero byte");
}

const char* ValueNameFault(std::string_view name) {
  if (name.size() > kMaxValueNameLength) return "value name longer than 16383 characters";
  return CharacterFault(name, "value name with a line break", "value name with a zero byte");
}

}  // namespace registry::detail
