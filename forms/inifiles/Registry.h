// The registry ini file: a registry key whose subkeys are the sections and whose values are the
// idents. Reads give the default for anything missing; failed writes raise ERegistryException.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TRegIniFile {
 public:
  // Opens fileName below rootKey with full access, creating it when it is missing. When that
  // fails, reads give their defaults and writes raise.
  explicit TRegIniFile(const std::string& fileName, HKEY rootKey = HKEY_CURRENT_USER);
  ~TRegIniFile();
  TRegIniFile(const TRegIniFile&) = delete;
  TRegIniFile& operator=(const TRegIniFile&) = delete;

  const std::string& FileName() const { return FFileName; }
  HKEY CurrentKey() const { return FKey; }

  // A DWORD value reads as its decimal text.
  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& def) const;
  // A string value is converted; one that is no whole number reads as def.
  int ReadInteger(const std::string& section, const std::string& ident, int def) const;
  bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  // A DWORD, unless the value already exists as a string: then its decimal text.
  void WriteInteger(const std::string& section, const std::string& ident, int value);
  // The strings "1" and "0".
  void WriteBool(const std::string& section, const std::string& ident, bool value);

  TRegDataType GetDataType(const std::string& section, const std::string& ident) const;
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // its value names
  // Deletes the section's key with everything in it; a missing section is no error.
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);

 private:
  struct Value {
    DWORD type = REG_NONE;
    std::string data;
  };
  bool Read(const std::string& section, const std::string& ident, Value* v) const;
  void Write(const std::string& section, const std::string& ident, DWORD type, const BYTE* data,
             DWORD size);

  std::string FFileName;
  HKEY FKey = 0;
};
