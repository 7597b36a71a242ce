// Just enough JSON for tarnctl's --json output: objects and arrays written in order.
#pragma once
#include <cstdint>
#include <string>

namespace tarnctl {

// Calls can be chained because they return the writer; text() is complete once each Begin has had
// its End.
class JsonWriter {
 public:
  JsonWriter& BeginObject(const char* key = nullptr);
  JsonWriter& EndObject();
  JsonWriter& BeginArray(const char* key = nullptr);
  JsonWriter& EndArray();
  JsonWriter& Value(const char* key, const std::string& text);
  // Without this overload a string literal would become a bool, a conversion that C++ prefers to
  // building a std::string.
  JsonWriter& Value(const char* key, const char* text) { return Value(key, std::string(text)); }
  JsonWriter& Value(const char* key, long long number);
  JsonWriter& Value(const char* key, double number);
  JsonWriter& Value(const char* key, bool flag);
  JsonWriter& Null(const char* key);
  const std::string& text() const { return out_; }

 private:
  void Key(const char* key);
  std::string out_;
  // True only before the first element of the text or of a container just opened.
  bool first_ = true;
};

std::string Hex(std::uint32_t word);  // "0x0000ABCD"

}  // namespace tarnctl
