// The profile calls over IniDocument: every read loads the file afresh, every write rewrites it
// atomically under a lock of the machine root, so that writers in several processes lose nothing.
#include "platform/profile/profile.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "platform/kit/file_lock.h"
#include "platform/profile/copyout.h"
#include "platform/profile/inidocument.h"

namespace fs = std::filesystem;
using profile::IniDocument;

namespace profile {

fs::path ResolveProfilePath(const char* file) {
  const std::string name(file);
  if (name.find_first_of("/\\") == std::string::npos) {
    const fs::path dir = machine::WindowsDir();
    return FindNoCase(dir, name).value_or(dir / name);
  }
  // Any other name stays inside the machine: "\\hardware.ini" is the root's, and a path that
  // would lead out of the root (an absolute one elsewhere, or "..") is taken as below it.
  std::string slashed = name;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  const fs::path root = machine::Root();
  fs::path rel = fs::path(slashed).lexically_normal();
  if (rel.is_absolute()) {
    const fs::path inside = rel.lexically_relative(root);
    rel = !inside.empty() && *inside.begin() != ".." ? inside : rel.relative_path();
  }
  rel = rel.lexically_normal();
  if (!rel.empty() && *rel.begin() == "..") rel = rel.filename();
  return ResolveNoCase(root / rel);
}

}  // namespace profile

namespace {

// Serialises read-modify-write of profile files among the processes of one machine root; without
// a private runtime folder the write goes ahead without it.
std::optional<kit::FileLock> LockProfiles() {
  try {
    return std::make_optional<kit::FileLock>(machine::RuntimeDir() / "profile.lock", kit::FileLock::Create::kYes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The file's text; empty when it does not exist, nothing when it exists but cannot be read.
std::optional<std::string> ReadText(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::string();
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

BOOL Edit(const char* file, const std::function<bool(IniDocument&)>& edit) {
  if (file == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto lock = LockProfiles();
  const fs::path path = profile::ResolveProfilePath(file);
  const auto text = ReadText(path);
  if (!text) {
    SetLastError(ERROR_ACCESS_DENIED);  // never replace a file we could not read
    return 0;
  }
  IniDocument doc(*text);
  if (!edit(doc)) return 1;
  return WriteFileAtomic(path, doc.Text()) ? 1 : 0;
}

// The default loses its trailing blanks, as in Win32.
std::string DefaultValue(const char* def) {
  std::string s = def != nullptr ? def : "";
  s.erase(s.find_last_not_of(" \t") + 1);
  return s;
}

std::vector<std::string> SplitList(const char* list) {
  std::vector<std::string> items;
  for (const char* p = list; *p != 0; p += items.back().size() + 1) items.emplace_back(p);
  return items;
}

}  // namespace

IniDocument profile::ReadProfile(const char* file) {
  if (file == nullptr) return IniDocument();
  return IniDocument(ReadText(profile::ResolveProfilePath(file)).value_or(std::string()));
}

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* def, char* buf,
                               DWORD size, const char* file) {
  const IniDocument doc = profile::ReadProfile(file);
  if (section == nullptr) return profile::CopyList(doc.SectionNames(), buf, size);
  if (key == nullptr) return profile::CopyList(doc.KeyNames(section), buf, size);
  return profile::CopyString(doc.Value(section, key).value_or(DefaultValue(def)), buf, size);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, int def, const char* file) {
  if (section == nullptr || key == nullptr) return static_cast<UINT>(def);
  const auto value = profile::ReadProfile(file).Value(section, key);
  if (!value) return static_cast<UINT>(def);
  return static_cast<UINT>(std::strtol(value->c_str(), nullptr, 10));
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* file) {
  if (section == nullptr) {
    // All three null only asks to flush, which has nothing to do here.
    if (key == nullptr && value == nullptr && file != nullptr) return 1;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Edit(file, [&](IniDocument& doc) {
    if (key == nullptr) return doc.EraseSection(section);
    if (value == nullptr) return doc.DeleteKey(section, key);
    return doc.SetValue(section, key, value);
  });
}

DWORD GetPrivateProfileSectionNamesA(char* buf, DWORD size, const char* file) {
  return profile::CopyList(profile::ReadProfile(file).SectionNames(), buf, size);
}

DWORD GetPrivateProfileSectionA(const char* section, char* buf, DWORD size, const char* file) {
  if (section == nullptr) return profile::CopyList({}, buf, size);
  return profile::CopyList(profile::ReadProfile(file).SectionLines(section), buf, size);
}

BOOL WritePrivateProfileSectionA(const char* section, const char* lines, const char* file) {
  if (section == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Edit(file, [&](IniDocument& doc) {
    if (lines == nullptr) return doc.EraseSection(section);
    return doc.ReplaceSection(section, SplitList(lines));
  });
}
