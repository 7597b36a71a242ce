// A program folder like the build's, whose rundll writes down the command word of every
// configuration request before it runs the real rundll. Programs started with TARN_BIN_DIR set to
// Dir() have their requests logged.
#pragma once
#include <string>
#include <vector>

namespace mgrtest {

class RequestLog {
 public:
  RequestLog();
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  const std::string& Dir() const { return dir_; }
  // The command words since the last call, in order.
  std::vector<std::string> Take();
  // Removes rundll, so that no request can start.
  void BreakRundll();

 private:
  std::string dir_;
};

}  // namespace mgrtest
