/*
 * Gives typed access to a profile file through the platform's profile functions. The object holds
 * only the file name, so every call goes to those functions anew and nothing is cached here.
 * Integers and booleans travel as text through ReadString and WriteString, and the lists come from
 * ReadList. A write, erase or delete that the platform refuses ends in WriteError.
 */
#include "forms/inifiles/IniFiles.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <cstdlib>

#include "platform/profile/profile.h"

namespace {

// Values longer than this are cut: the buffer the profile functions fill is this big.
constexpr DWORD kValueBuffer = 2048;

// Reads a double-zero-terminated list, growing the buffer until it fits.
std::vector<std::string> ReadList(const std::function<DWORD(char*, DWORD)>& read) {
  std::string buf(4096, '\0');
  DWORD n = read(buf.data(), static_cast<DWORD>(buf.size()));
  // A list that did not fit is cut and reported as the buffer size less two: 4094 for 4096 bytes,
  // which leads to another try with 16384.
  while (n + 2 >= buf.size()) {
    buf.assign(buf.size() * 4, '\0');
    n = read(buf.data(), static_cast<DWORD>(buf.size()));
  }
  std::vector<std::string> items;
  // Each item ends with a zero and an empty item ends the list, so "a", zero, "bc", zero, zero
  // gives two items.
  for (const char* p = buf.data(); *p != 0; p += items.back().size() + 1) items.emplace_back(p);
  return items;
}

}  // namespace

namespace inifiles {

int StrToIntDef(const std::string& s, int def) {
  const char* begin = s.c_str();
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an older error would spoil a good
  // number.
  errno = 0;
  const long v = std::strtol(begin, &end, 10);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  // Text without digits leaves end at begin, "1x" leaves it at the x, and a number too big for
  // long sets errno.
  const bool whole = end != begin && end != nullptr && *end == 0 && errno == 0;
  // Where long has 64 bits, 99999999999 converts without error and is turned away only here.
  if (!whole || v < INT32_MIN || v > INT32_MAX) return def;
  return static_cast<int>(v);
}

}  // namespace inifiles

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}

void TIniFile::WriteError() const {
  throw EIniFileException("nach " + FFileName + " kann nicht geschrieben werden");
}

std::string TIniFile::ReadString(const std::string& section, const std::string& ident,
                                 const std::string& def) const {
  std::string buf(kValueBuffer, '\0');
  const DWORD n = GetPrivateProfileStringA(section.c_str(), ident.c_str(), def.c_str(), buf.data(),
                                           kValueBuffer, FFileName.c_str());
  // The count leaves out the closing zero, so a value has at most 2047 characters.
  buf.resize(n);
  return buf;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) const {
  return inifiles::StrToIntDef(ReadString(section, ident, ""), def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& ident, bool def) const {
  // Any number but 0 is true; text such as "yes" is no number and gives def.
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& ident,
                           const std::string& value) {
  if (!WritePrivateProfileStringA(section.c_str(), ident.c_str(), value.c_str(), FFileName.c_str())) {
    WriteError();
  }
}

void TIniFile::WriteInteger(const std::string& section, const std::string& ident, int value) {
  WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSections() const {
  return ReadList([&](char* buf, DWORD size) {
    return GetPrivateProfileSectionNamesA(buf, size, FFileName.c_str());
  });
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  return ReadList([&](char* buf, DWORD size) {
    // A null ident asks for the key names of the section instead of a value.
    return GetPrivateProfileStringA(section.c_str(), nullptr, "", buf, size, FFileName.c_str());
  });
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
  return ReadList([&](char* buf, DWORD size) {
    return GetPrivateProfileSectionA(section.c_str(), buf, size, FFileName.c_str());
  });
}

bool TIniFile::SectionExists(const std::string& section) const {
  for (const auto& name : ReadSections()) {
    // The profile functions find names in any letter case; an exact comparison would deny sections
    // that ReadString can read.
    if (strcasecmp(name.c_str(), section.c_str()) == 0) return true;
  }
  return false;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& ident) const {
  for (const auto& name : ReadSection(section)) {
    if (strcasecmp(name.c_str(), ident.c_str()) == 0) return true;
  }
  return false;
}

void TIniFile::EraseSection(const std::string& section) {
  // A null ident removes the whole section, while DeleteKey passes the ident with a null value to
  // remove just that line.
  if (!WritePrivateProfileStringA(section.c_str(), nullptr, nullptr, FFileName.c_str())) WriteError();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  if (!WritePrivateProfileStringA(section.c_str(), ident.c_str(), nullptr, FFileName.c_str())) {
    WriteError();
  }
}
