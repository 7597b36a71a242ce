#include "platform/files/machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace fs = std::filesystem;

namespace machine {
namespace {

std::mutex g_mutex;
fs::path g_root;  // empty until first use or SetRoot

fs::path DefaultRoot() {
  if (const char* r = std::getenv("TARN_ROOT"); r && *r) return fs::path(r);
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "tarn";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/tmp") / ".local/share/tarn";
}

// Made only inside a folder that is there: a folder of the machine never makes the root.
fs::path EnsureDir(const fs::path& p, fs::perms mode) {
  std::error_code ec;
  if (!fs::exists(p, ec) && fs::create_directory(p, ec)) fs::permissions(p, mode, ec);
  return p;
}

std::string RootTag(const fs::path& root) {
  // Two roots must never share runtime state: name the folder after the root's absolute path.
  auto h = std::hash<std::string>{}(fs::absolute(root).lexically_normal().string());
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016zx", h);
  return buf;
}

// A folder only this user may enter. It is created private at once, so that a program starting
// at the same moment never finds it open; one that is already there must be ours and private.
fs::path PrivateFolder(const fs::path& p) {
  if (mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot create the runtime folder " + p.string() + ": " +
                             std::strerror(errno));
  }
  struct stat st {};
  if (lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 077) != 0) {
    throw std::runtime_error("runtime folder " + p.string() + " is not a private folder of this user");
  }
  return p;
}

}  // namespace

fs::path Root() {
  std::lock_guard lock(g_mutex);
  if (g_root.empty()) g_root = fs::absolute(DefaultRoot()).lexically_normal();
  return g_root;
}

void SetRoot(const fs::path& root) {
  std::lock_guard lock(g_mutex);
  g_root = fs::absolute(root).lexically_normal();
}

bool CheckRoot(std::string* error) {
  const fs::path root = Root();
  std::error_code ec;
  const fs::file_status status = fs::status(root, ec);
  if (!fs::exists(status)) {
    *error = "machine root " + root.string() + " does not exist";
    return false;
  }
  if (!fs::is_directory(status)) {
    *error = "machine root " + root.string() + " is not a folder";
    return false;
  }
  return true;
}

bool SetExistingRoot(const fs::path& root, std::string* error) {
  SetRoot(root);
  return CheckRoot(error);
}

bool MakeRoot(std::string* error) {
  const fs::path root = Root();
  std::error_code ec;
  if (fs::is_directory(root, ec)) return true;
  if (fs::create_directories(root, ec)) fs::permissions(root, fs::perms::owner_all, ec);
  if (ec) {
    *error = "cannot make the machine root " + root.string() + ": " + ec.message();
    return false;
  }
  return true;
}

fs::path WindowsDir() { return EnsureDir(Root() / "windows", fs::perms::owner_all |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec); }

fs::path SystemDir() {
  WindowsDir();
  return EnsureDir(Root() / "windows" / "system",
                   fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                       fs::perms::others_read | fs::perms::others_exec);
}

fs::path RuntimeDir() {
  fs::path base;
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x && fs::is_directory(x)) {
    base = fs::path(x) / "tarn";
  } else {
    base = fs::path("/tmp") / ("tarn-" + std::to_string(getuid()));
  }
  return PrivateFolder(PrivateFolder(base) / RootTag(Root()));
}

fs::path ProgramDir() {
  if (const char* b = std::getenv("TARN_BIN_DIR"); b && *b) return fs::path(b);
#ifdef TARN_BUILD_BIN_DIR
  return fs::path(TARN_BUILD_BIN_DIR);
#else
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return fs::current_path();
  self[n] = 0;
  return fs::path(self).parent_path();
#endif
}

}  // namespace machine
