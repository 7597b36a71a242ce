// An open registry key, closed when the object ends, also when an exception passes.
#pragma once
#include <utility>

#include "platform/registry/registry.h"

namespace kit {

class RegKey {
 public:
  RegKey() = default;
  ~RegKey() { reset(); }
  RegKey(RegKey&& other) noexcept : key_(std::exchange(other.key_, 0)) {}
  RegKey& operator=(RegKey&& other) noexcept {
    if (this != &other) {
      reset();
      key_ = std::exchange(other.key_, 0);
    }
    return *this;
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;

  HKEY get() const { return key_; }
  explicit operator bool() const { return key_ != 0; }
  // For the registry call that opens the key: the one held before is closed first.
  PHKEY out() {
    reset();
    return &key_;
  }
  void reset() {
    if (key_ != 0) RegCloseKey(std::exchange(key_, 0));
  }

 private:
  HKEY key_ = 0;
};

}  // namespace kit
