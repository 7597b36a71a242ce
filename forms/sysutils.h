// Exceptions of the form library: the general exception class and the silent abort.
#pragma once
#include <exception>
#include <string>

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// Raised to leave an operation without a message: the application's error handling drops it.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

[[noreturn]] void Abort();
