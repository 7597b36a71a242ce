/*
 * Offers Win32-style file calls on top of POSIX and std::filesystem. Paths first go through
 * ResolveNoCase, which maps backslashes and letter case to the entries on disk, and errno values
 * come back as Win32 error codes. FileInUse and DeleteFileA meet through flock: one holds a shared
 * lock on an open descriptor, the other tries for an exclusive one. WriteFileAtomic follows links
 * to the real target, checks the mode bits and renames a finished temporary file over it, while
 * FileReplaceBlocked runs the same checks and adds one for free space.
 */
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files/machine.h"
#include "platform/kit/whole_io.h"

namespace fs = std::filesystem;

namespace {

// For a name of 10 characters, size 10 returns 11 and copies nothing, while size 11 copies the
// text with its terminator and returns 10. A result below size therefore means success.
UINT CopyDirName(const fs::path& dir, char* buf, UINT size) {
  const std::string s = dir.string();
  const auto len = static_cast<UINT>(s.size());
  if (buf == nullptr || size <= len) return len + 1;
  std::memcpy(buf, s.c_str(), len + 1);
  return len;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Codes not listed become ERROR_ACCESS_DENIED, so a failure is never reported as 0.
LONG ErrnoToWin32(int err) {
  switch (err) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_WRITE_FAULT;
    default: return ERROR_ACCESS_DENIED;
  }
}

}  // namespace

UINT GetWindowsDirectoryA(char* buf, UINT size) { return CopyDirName(machine::WindowsDir(), buf, size); }
UINT GetSystemDirectoryA(char* buf, UINT size) { return CopyDirName(machine::SystemDir(), buf, size); }

std::optional<fs::path> FindNoCase(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  // The exact spelling wins, since a case-sensitive file system may hold both "Readme" and
  // "README". Otherwise the first match in directory order is taken, and that order is
  // unspecified.
  if (fs::exists(dir / name, ec)) return dir / name;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (EqualNoCase(it->path().filename().string(), name)) return it->path();
  }
  return std::nullopt;
}

// With data/ini on disk, "Data\INI\New.txt" becomes "data/ini/New.txt" when no such file exists
// yet.
fs::path ResolveNoCase(const fs::path& path) {
  std::string s = path.string();
  std::replace(s.begin(), s.end(), '\\', '/');
  fs::path p(s);
  fs::path out = p.is_absolute() ? fs::path("/") : fs::path();
  bool resolving = true;
  for (const auto& part : p.relative_path()) {
    if (part.empty()) continue;
    if (resolving) {
      if (auto found = FindNoCase(out.empty() ? fs::path(".") : out, part.string())) {
        // Only the file name is taken from the match, because a relative search runs through "."
        // and would otherwise put "./" in front of the result.
        out = out.empty() ? found->filename() : out / found->filename();
        continue;
      }
      // After the first component that is not found, the rest is appended as given, without
      // further searching.
      resolving = false;
    }
    out /= part;
  }
  return out;
}

BOOL FileExists(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(ResolveNoCase(path), ec) ? 1 : 0;
}

BOOL DeleteFileA(const fs::path& path) {
  const fs::path p = ResolveNoCase(path);
  struct stat st {};
  // lstat looks at a symbolic link itself, which is also what unlink removes.
  if (lstat(p.c_str(), &st) != 0) {
    SetLastError(static_cast<DWORD>(ErrnoToWin32(errno)));
    return 0;
  }
  if (S_ISDIR(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // A holder keeps a shared lock; taking it exclusively tells whether anyone uses the file.
  const int fd = open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // LOCK_NB makes a held file fail at once instead of waiting for its holder. Without a descriptor
  // the test is passed over, as for a symbolic link, which O_NOFOLLOW refuses to open.
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return 0;
  }
  const int rc = unlink(p.c_str());
  // Saved here because close may change errno.
  const int err = errno;
  if (fd >= 0) close(fd);
  if (rc != 0) {
    SetLastError(static_cast<DWORD>(ErrnoToWin32(err)));
    return 0;
  }
  return 1;
}

// Mask "a*c" against "abcc": the star first stands for nothing, then grows to "b", where the first
// 'c' matches but leaves one character over, then to "bc", where the match completes. Going back
// to the last star is enough, since an earlier one gains nothing by taking more.
bool MatchesMask(const std::string& name, const std::string& mask) {
  // Iterative wildcard match with backtracking to the last '*'.
  size_t n = 0, m = 0, starM = std::string::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string::npos) {
      // Lets the star take one more character and retries the mask just after it.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::vector<FoundFile> FindFiles(const fs::path& dir, const std::string& mask, DWORD attributes) {
  std::vector<FoundFile> found;
  std::error_code ec;
  const fs::path d = ResolveNoCase(dir);
  for (fs::directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!MatchesMask(name, mask)) continue;
    struct stat st {};
    // stat follows links, so a link to a directory counts as a directory, and a link whose target
    // is gone is left out.
    if (stat(it->path().c_str(), &st) != 0) continue;
    FoundFile f{name, it->path(), 0, 0};
    if (S_ISDIR(st.st_mode)) {
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
      f.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else {
      f.attributes |= FILE_ATTRIBUTE_ARCHIVE;
      f.size = static_cast<std::uintmax_t>(st.st_size);
    }
    if ((st.st_mode & S_IWUSR) == 0) f.attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.') f.attributes |= FILE_ATTRIBUTE_HIDDEN;
    found.push_back(std::move(f));
  }
  // Directory order is unspecified, so sorting makes the result repeatable. The comparison is
  // case-sensitive: "B" comes before "a".
  std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return found;
}

FileInUse::FileInUse(const fs::path& path) {
  // A file that cannot be opened leaves the object empty, without an exception; held() tells.
  fd_ = open(ResolveNoCase(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ >= 0 && flock(fd_, LOCK_SH) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

// The source is left with -1, so its destructor does not close the descriptor and drop the lock
// now held here.
FileInUse::FileInUse(FileInUse&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileInUse& FileInUse::operator=(FileInUse&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileInUse::~FileInUse() {
  if (fd_ >= 0) close(fd_);
}

namespace {

// The file a chain of symbolic links leads to (path itself when it is no link); nothing for a loop.
std::optional<fs::path> FollowLinks(fs::path path) {
  // The bound ends a loop of links. A chain of 39 links still resolves; one of 40 gives nothing.
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) return std::nullopt;
    // A relative link counts from the folder of the link, not the working directory: /a/b pointing
    // to c gives /a/c.
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

// Permissions are checked by hand as well, so that the rule holds for root too: the file, if it
// is there, and its folder must be writable.
bool MayWrite(const fs::path& target) {
  struct stat st {};
  struct stat dirSt {};
  const bool exists = stat(target.c_str(), &st) == 0;
  // A stat that fails counts against neither the file nor the folder, so a file yet to be created
  // passes.
  return !((exists && (st.st_mode & S_IWUSR) == 0) ||
           (stat(target.parent_path().c_str(), &dirSt) == 0 && (dirSt.st_mode & S_IWUSR) == 0));
}

}  // namespace

DWORD FileReplaceBlocked(const fs::path& path, std::uintmax_t room) {
  const auto followed = FollowLinks(ResolveNoCase(path));
  if (!followed || !MayWrite(*followed)) return ERROR_ACCESS_DENIED;
  struct statvfs fs {};
  // Ten free blocks of 4096 bytes give 40960, so a room of 40961 is refused. When statvfs itself
  // fails, space does not block the replacement.
  if (statvfs(followed->parent_path().c_str(), &fs) == 0 &&
      static_cast<std::uintmax_t>(fs.f_bavail) * fs.f_frsize < room) {
    return ERROR_WRITE_FAULT;
  }
  return 0;
}

bool WriteFileAtomic(const fs::path& path, const std::string& data) {
  // A link stays a link: the file it leads to is replaced, in that file's own folder.
  const auto followed = FollowLinks(ResolveNoCase(path));
  if (!followed) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const fs::path target = *followed;
  if (!MayWrite(target)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  struct stat st {};
  const bool exists = stat(target.c_str(), &st) == 0;
  // The temporary file shares the target's folder because rename cannot cross file systems.
  std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) {
    SetLastError(static_cast<DWORD>(ErrnoToWin32(errno)));
    return false;
  }
  // mkstemp creates the file with mode 0600, so the old file's mode is carried over, or 0644 set
  // for a new one.
  const mode_t mode = exists ? (st.st_mode & 07777) : 0644;
  // fsync comes before rename, so that the target's name does not come to stand for data that has
  // not reached the disk.
  const bool ok = fchmod(fd, mode) == 0 &&
                  kit::WriteAll(fd, data.data(), data.size()) == kit::WriteResult::kDone && fsync(fd) == 0;
  const int err = errno;
  close(fd);
  if (ok && rename(tmpl.c_str(), target.c_str()) == 0) return true;
  // After a failed rename errno is still current; for an earlier failure the copy taken before
  // close is used.
  SetLastError(static_cast<DWORD>(ErrnoToWin32(ok ? errno : err)));
  unlink(tmpl.c_str());
  return false;
}
