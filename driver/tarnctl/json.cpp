/*
 * Builds JSON by appending to one string, with a single flag, first_, deciding where commas go.
 * Values and opening brackets pass through Key, which writes the comma and the name. The caller
 * must close what it opens, give keys inside objects and leave them out in arrays.
 */
#include "driver/tarnctl/json.h"

#include <cstdio>

namespace tarnctl {
namespace {

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string Hex(std::uint32_t word) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", word);
  return buf;
}

void JsonWriter::Key(const char* key) {
  if (!first_) out_ += ",";
  first_ = false;
  if (key) out_ += Quote(key) + ":";
}

JsonWriter& JsonWriter::BeginObject(const char* key) {
  Key(key);
  out_ += "{";
  first_ = true;
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  out_ += "}";
  // The closed container is itself an element of its parent, so whatever follows needs a comma,
  // even if the container was empty.
  first_ = false;
  return *this;
}

JsonWriter& JsonWriter::BeginArray(const char* key) {
  Key(key);
  out_ += "[";
  first_ = true;
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  out_ += "]";
  first_ = false;
  return *this;
}

JsonWriter& JsonWriter::Value(const char* key, const std::string& text) {
  Key(key);
  out_ += Quote(text);
  return *this;
}

JsonWriter& JsonWriter::Value(const char* key, long long number) {
  Key(key);
  out_ += std::to_string(number);
  return *this;
}

JsonWriter& JsonWriter::Value(const char* key, double number) {
  Key(key);
  char buf[32];
  // Keeps six significant digits: -6.0 gives -6 and 0.1234567 gives 0.123457.
  std::snprintf(buf, sizeof buf, "%g", number);
  out_ += buf;
  return *this;
}

JsonWriter& JsonWriter::Value(const char* key, bool flag) {
  Key(key);
  out_ += flag ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null(const char* key) {
  Key(key);
  out_ += "null";
  return *this;
}

}  // namespace tarnctl
