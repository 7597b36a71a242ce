// The profile ini file: typed reads and writes of a profile file, failures raised as exceptions.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TIniFile {
 public:
  // A bare file name is the file in the Windows directory.
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return FFileName; }

  std::string ReadString(const std::string& section, const std::string& ident,
                         const std::string& def) const;
  // A value that is no whole number reads as def.
  int ReadInteger(const std::string& section, const std::string& ident, int def) const;
  bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
  // Writes raise EIniFileException "nach <file name> kann nicht geschrieben werden".
  void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& ident, int value);
  void WriteBool(const std::string& section, const std::string& ident, bool value);

  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // its key names
  std::vector<std::string> ReadSectionValues(const std::string& section) const;  // "key=value"
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& ident);

 private:
  [[noreturn]] void WriteError() const;

  std::string FFileName;
};

namespace inifiles {
// Whole decimal number with an optional sign (blanks around allowed), else def.
int StrToIntDef(const std::string& s, int def);
}  // namespace inifiles
