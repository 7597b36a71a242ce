/*
 * Sends a key to a window through xdotool and takes the window's absence from the visible ones as
 * the sign that it worked.
 */
#include "testsupport/answer_box.h"

#include <chrono>
#include <sstream>
#include <vector>

#include "testsupport/processes.h"
#include "testsupport/wait.h"

namespace testsupport {

namespace {

bool Shown(const std::vector<std::string>& env, const std::string& window) {
  std::istringstream ids(Output("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "."}, env));
  // Ids are compared as text, so window must be written as xdotool prints it.
  for (std::string id; ids >> id;) {
    if (id == window) return true;
  }
  return false;
}

}  // namespace

bool AnswerBox(const std::string& display, const std::string& window, const std::string& key) {
  const std::vector<std::string> env = {"DISPLAY=" + display};
  for (int attempt = 0; attempt < 3; ++attempt) {
    Output("/usr/bin/xdotool", {"windowfocus", "--sync", window}, env);
    Output("/usr/bin/xdotool", {"key", key}, env);
    // Three attempts of 5 seconds give about 15 seconds before giving up.
    if (WaitFor([&] { return !Shown(env, window); }, std::chrono::seconds(5))) return true;
  }
  return false;
}

}  // namespace testsupport
