// Win32-shaped file services: directory queries, existence, deletion, wildcard search, files in use.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

inline constexpr UINT MAX_PATH = 260;

// Copy the directory into buf as Win32 does: returns the length without the terminator, or
// the size needed (terminator included) when buf is too small, leaving buf untouched.
UINT GetWindowsDirectoryA(char* buf, UINT size);
UINT GetSystemDirectoryA(char* buf, UINT size);

// Finds an existing entry in dir whose name equals name without regard to case.
std::optional<std::filesystem::path> FindNoCase(const std::filesystem::path& dir,
                                                const std::string& name);
// Resolves a Windows-style path ("C:\\..." not supported; relative to the root, '\\' or '/'),
// matching each existing component without regard to case. Missing components stay as given.
std::filesystem::path ResolveNoCase(const std::filesystem::path& path);

BOOL FileExists(const std::filesystem::path& path);
// Fails with ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION (held in use) or ERROR_ACCESS_DENIED.
BOOL DeleteFileA(const std::filesystem::path& path);

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD faAnyFile = 0x3F;

struct FoundFile {
  std::string name;  // name as stored on disk
  std::filesystem::path path;
  DWORD attributes = 0;
  std::uintmax_t size = 0;
};

// Entries of dir whose names match mask ('*' and '?', without regard to case), sorted by name.
// Read-only, hidden (dot), system and archive files are all included; directories only when
// attributes include FILE_ATTRIBUTE_DIRECTORY.
std::vector<FoundFile> FindFiles(const std::filesystem::path& dir, const std::string& mask,
                                 DWORD attributes = faAnyFile & ~FILE_ATTRIBUTE_DIRECTORY);
bool MatchesMask(const std::string& name, const std::string& mask);

// Holds a file in use for as long as the object lives (a loaded module, an open settings file):
// deleting it meanwhile, from any process, fails with ERROR_SHARING_VIOLATION.
class FileInUse {
 public:
  FileInUse() = default;
  explicit FileInUse(const std::filesystem::path& path);
  FileInUse(FileInUse&& other) noexcept;
  FileInUse& operator=(FileInUse&& other) noexcept;
  FileInUse(const FileInUse&) = delete;
  FileInUse& operator=(const FileInUse&) = delete;
  ~FileInUse();

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Writes data to path atomically (temporary file in the same folder, sync, rename); false with
// GetLastError set when it cannot, leaving any existing file unchanged. Where path is a symbolic
// link, the file it leads to is written, atomically in that file's folder, and the link stays.
bool WriteFileAtomic(const std::filesystem::path& path, const std::string& data);
// Whether WriteFileAtomic could replace the file now, found without writing anything: 0, or the
// error it would set (ERROR_ACCESS_DENIED for a file or folder that may not be written, also for
// root; ERROR_WRITE_FAULT when the file system has less than `room` bytes left).
DWORD FileReplaceBlocked(const std::filesystem::path& path, std::uintmax_t room);
