#include "manager/bench/bench_support.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testsupport/wait.h"

namespace bench {

using namespace std::chrono_literals;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  if (text.rfind(')') == std::string::npos) return 0;
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 13; ++i) fields >> skip;
  fields >> utime >> stime;
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

bool DesktopToolsPresent(const char* benchName) {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/trayer", "/usr/bin/xdotool"}) {
    if (!std::filesystem::exists(tool)) {
      std::printf("%s: %s is missing; skipped\n", benchName, tool);
      return false;
    }
  }
  return true;
}

Desktop::Desktop() {
  display_.emplace();
  tray_.emplace("/usr/bin/trayer", std::vector<std::string>{"--edge", "bottom", "--align", "right",
                                                            "--widthtype", "request", "--height", "24"},
                Env());
  testsupport::WaitFor([&] { return !Xdo({"search", "--name", "^panel$"}).empty(); }, 10s);
}

std::vector<std::string> Desktop::Env() const { return {"DISPLAY=" + display_->Name(), "QT_QPA_PLATFORM=xcb"}; }

std::string Desktop::Xdo(const std::vector<std::string>& args) const {
  return testsupport::Output("/usr/bin/xdotool", args, Env());
}

bool Desktop::IconInTray() const {
  const std::string out = Xdo({"search", "--name", "^panel$", "getwindowgeometry", "--shell"});
  const auto at = out.find("WIDTH=");
  return at != std::string::npos && std::atoi(out.c_str() + at + 6) >= 16;
}

}  // namespace bench
