/*
 * Keeps ini sections as subkeys of one registry key, which the constructor opens and the
 * destructor closes. An access to a section opens its key through SectionKey, which closes it
 * again on leaving the scope, also when an exception is thrown. Typed reads interpret the raw
 * bytes and type that Read fetches, and writes go through Write, which creates the section when
 * needed. A zero FKey marks a root key that could not be opened: SectionKey then fails, and from
 * that follow the defaults and the exceptions.
 */
#include "forms/inifiles/Registry.h"

#include <cstring>

#include "forms/inifiles/IniFiles.h"

namespace {

// Closes a section key when it goes out of scope.
class SectionKey {
 public:
  SectionKey(HKEY parent, const std::string& section, bool create, REGSAM sam) {
    if (parent == 0) {
      status_ = ERROR_INVALID_HANDLE;
    } else if (create) {
      // Opens the key if it exists already, so writing to an old section keeps its other values.
      status_ = RegCreateKeyExA(parent, section.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, sam,
                                nullptr, &key_, nullptr);
    } else {
      status_ = RegOpenKeyExA(parent, section.c_str(), 0, sam, &key_);
    }
  }
  ~SectionKey() {
    // Only a key that was opened may be closed; after a failure key_ holds nothing to give back.
    if (status_ == ERROR_SUCCESS) RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  SectionKey(const SectionKey&) = delete;
  SectionKey& operator=(const SectionKey&) = delete;

  bool ok() const { return status_ == ERROR_SUCCESS; }
  HKEY key() const { return key_; }

 private:
  HKEY key_ = 0;
  // Has no initial value, so every way through the constructor must set it.
  LONG status_;
};

// Walks by index until the registry reports an error, normally the end of the list. The key must
// not change meanwhile, or names could be missed.
std::vector<std::string> EnumNames(HKEY key, bool values) {
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[1024];
    // Holds the room on the way in and the name's length on the way out, so it must be set anew
    // for each name.
    DWORD size = sizeof name;
    const LONG r = values ? RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr)
                          : RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) continue;  // a name too long for any caller: skipped
    if (r != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

}  // namespace

TRegIniFile::TRegIniFile(const std::string& fileName, HKEY rootKey) : FFileName(fileName) {
  if (RegCreateKeyExA(rootKey, fileName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &FKey, nullptr) != ERROR_SUCCESS) {
    // The constructor does not throw; zero is what the other methods and the destructor test for.
    FKey = 0;
  }
}

TRegIniFile::~TRegIniFile() {
  if (FKey != 0) RegCloseKey(FKey);
}

bool TRegIniFile::Read(const std::string& section, const std::string& ident, Value* v) const {
  SectionKey key(FKey, section, false, KEY_READ);
  if (!key.ok()) return false;
  DWORD size = 0;
  // The first call passes no buffer and gets only type and size; the second fetches the data. If
  // the value grows in between, the second call fails and the value counts as missing.
  if (RegQueryValueExA(key.key(), ident.c_str(), nullptr, &v->type, nullptr, &size) != ERROR_SUCCESS) {
    return false;
  }
  v->data.assign(size, '\0');
  return RegQueryValueExA(key.key(), ident.c_str(), nullptr, &v->type,
                          reinterpret_cast<BYTE*>(v->data.data()), &size) == ERROR_SUCCESS;
}

void TRegIniFile::Write(const std::string& section, const std::string& ident, DWORD type,
                        const BYTE* data, DWORD size) {
  SectionKey key(FKey, section, true, KEY_ALL_ACCESS);
  if (!key.ok()) throw ERegistryException("Schlüssel " + section + " kann nicht erzeugt werden");
  if (RegSetValueExA(key.key(), ident.c_str(), 0, type, data, size) != ERROR_SUCCESS) {
    throw ERegistryException("Datenwert für '" + ident + "' kann nicht gesetzt werden");
  }
}

std::string TRegIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& def) const {
  Value v;
  if (!Read(section, ident, &v)) return def;
  // The stored bytes usually include the closing zero, and c_str() cuts there. References in a
  // REG_EXPAND_SZ text are returned unexpanded.
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) return std::string(v.data.c_str());
  // The size must match before the copy, since the registry accepts a REG_DWORD of another length.
  if (v.type == REG_DWORD && v.data.size() == sizeof(DWORD)) {
    DWORD n = 0;
    std::memcpy(&n, v.data.data(), sizeof n);
    // Read as signed, so 0xFFFFFFFF gives "-1", the same number ReadInteger returns.
    return std::to_string(static_cast<int>(n));
  }
  return def;
}

int TRegIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) const {
  Value v;
  if (!Read(section, ident, &v)) return def;
  if (v.type == REG_DWORD && v.data.size() == sizeof(DWORD)) {
    DWORD n = 0;
    std::memcpy(&n, v.data.data(), sizeof n);
    return static_cast<int>(n);
  }
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) return inifiles::StrToIntDef(v.data.c_str(), def);
  return def;
}

bool TRegIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  // The default passes through as 1 or 0, so text that is no number, such as "abc", gives def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value) {
  // The closing zero counts as part of a REG_SZ value: "7" is stored as two bytes.
  Write(section, ident, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
        static_cast<DWORD>(value.size() + 1));
}

void TRegIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
  // A missing value has the type rdUnknown and so becomes a DWORD.
  if (GetDataType(section, ident) == rdString) {
    WriteString(section, ident, std::to_string(value));
    return;
  }
  const DWORD n = static_cast<DWORD>(value);
  Write(section, ident, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
}

void TRegIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  // Text even where a DWORD stood before; ReadBool understands both.
  WriteString(section, ident, value ? "1" : "0");
}

TRegDataType TRegIniFile::GetDataType(const std::string& section, const std::string& ident) const {
  Value v;
  // A missing value and a type without a case below both give rdUnknown; ValueExists tells them
  // apart.
  if (!Read(section, ident, &v)) return rdUnknown;
  switch (v.type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
  }
}

bool TRegIniFile::SectionExists(const std::string& section) const {
  // The temporary closes its key at the end of the statement.
  return SectionKey(FKey, section, false, KEY_READ).ok();
}

bool TRegIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  Value v;
  return Read(section, ident, &v);
}

std::vector<std::string> TRegIniFile::ReadSections() const {
  // Lists FKey itself without a SectionKey, so the zero check has to be made here.
  return FKey != 0 ? EnumNames(FKey, false) : std::vector<std::string>{};
}

std::vector<std::string> TRegIniFile::ReadSection(const std::string& section) const {
  SectionKey key(FKey, section, false, KEY_READ);
  return key.ok() ? EnumNames(key.key(), true) : std::vector<std::string>{};
}

void TRegIniFile::EraseSection(const std::string& section) {
  const LONG r = FKey != 0 ? RegDeleteTreeA(FKey, section.c_str()) : ERROR_INVALID_HANDLE;
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) {
    throw ERegistryException("Schlüssel " + section + " kann nicht gelöscht werden");
  }
}

void TRegIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  // Opened without creating, so deleting from a missing section does not leave an empty one
  // behind.
  SectionKey key(FKey, section, false, KEY_ALL_ACCESS);
  if (key.ok()) RegDeleteValueA(key.key(), ident.c_str());
}
