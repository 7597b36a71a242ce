// Removal step 1: the registry.
#include <cstring>
#include <string>
#include <vector>

#include "platform/kit/reg_key.h"
#include "platform/registry/registry.h"
#include "uninstaller/names.h"
#include "uninstaller/removal_steps.h"

namespace {

// Only "not found" means absent: any other answer of the registry (a damaged or unreadable
// database) stops the removal with the key's error, so that nothing is reported as removed.
bool Found(const TBuildValues& build, LONG result, const std::string& path) {
  if (result == ERROR_SUCCESS) return true;
  if (result == ERROR_FILE_NOT_FOUND) return false;
  throw ERemoveError(build.Product, ERemoveError::RegistryEntry, path);
}

bool KeyExists(const TBuildValues& build, HKEY root, const std::string& path) {
  kit::RegKey key;
  return Found(build, RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.out()), path);
}

// A key that is there but cannot be deleted stops the removal.
void DeleteKeyIfExists(const TBuildValues& build, HKEY root, const std::string& path) {
  if (KeyExists(build, root, path) && RegDeleteTreeA(root, path.c_str()) != ERROR_SUCCESS) {
    throw ERemoveError(build.Product, ERemoveError::RegistryEntry, path);
  }
}

void DeletePciDeviceKeys(const TBuildValues& build) {
  DeleteKeyIfExists(build, HKEY_LOCAL_MACHINE, PciDeviceKey);
  for (const char* revision : {"1", "2"}) {
    DeleteKeyIfExists(build, HKEY_LOCAL_MACHINE, std::string(PciRevisionKeyPrefix) + revision);
  }
}

// A value that is not there is passed over.
void DeleteRunValues(const TBuildValues& build) {
  kit::RegKey run;
  const LONG opened = RegCreateKeyExA(HKEY_LOCAL_MACHINE, RunKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      KEY_ALL_ACCESS, nullptr, run.out(), nullptr);
  if (!Found(build, opened, RunKey)) return;
  for (const auto& name : build.RunValues) Found(build, RegDeleteValueA(run.get(), name.c_str()), RunKey);
}

std::vector<std::string> SubkeyNames(const TBuildValues& build, HKEY root, const std::string& path) {
  std::vector<std::string> names;
  kit::RegKey key;
  if (!Found(build, RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.out()), path)) return names;
  DWORD longest = 0;
  RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, nullptr, &longest, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr);
  std::vector<char> buf(longest + 1);
  LONG rc = ERROR_SUCCESS;
  for (DWORD index = 0;;) {
    DWORD size = static_cast<DWORD>(buf.size());
    rc = RegEnumKeyExA(key.get(), index, buf.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {  // a longer name came in meanwhile
      buf.resize(buf.size() * 2);
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    names.emplace_back(buf.data(), size);
    ++index;
  }
  if (rc != ERROR_NO_MORE_ITEMS) throw ERemoveError(build.Product, ERemoveError::RegistryEntry, path);
  return names;
}

// The entry's string value; empty when it is missing or not a string.
std::string ReadString(const TBuildValues& build, HKEY root, const std::string& path, const char* name) {
  kit::RegKey key;
  if (!Found(build, RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.out()), path)) return {};
  DWORD type = REG_NONE;
  DWORD size = 0;
  std::string text;
  LONG rc = RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    std::vector<char> buf(size);
    rc = RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
    if (rc == ERROR_SUCCESS) text.assign(buf.data(), strnlen(buf.data(), buf.size()));
  }
  Found(build, rc, path);
  return text;
}

// Each wave resource of the driver points at its driver key; both go.
void DeleteWaveResources(const TBuildValues& build) {
  for (const auto& name : SubkeyNames(build, HKEY_LOCAL_MACHINE, WaveResourcesKey)) {
    if (!ContainsName(name, DriverModuleFile)) continue;
    const std::string entry = std::string(WaveResourcesKey) + "\\" + name;
    const std::string softwareKey = ReadString(build, HKEY_LOCAL_MACHINE, entry, SoftwareKeyValue);
    if (!softwareKey.empty()) DeleteKeyIfExists(build, HKEY_LOCAL_MACHINE, softwareKey);
    DeleteKeyIfExists(build, HKEY_LOCAL_MACHINE, entry);  // gone already if it lay below that key
  }
}

}  // namespace

void RemoveRegistryEntries(const TBuildValues& build) {
  DeletePciDeviceKeys(build);
  DeleteRunValues(build);
  DeleteKeyIfExists(build, HKEY_LOCAL_MACHINE, build.AsioKey);
  DeleteKeyIfExists(build, HKEY_CLASSES_ROOT, AsioComClassKey);
  DeleteKeyIfExists(build, HKEY_CURRENT_USER, build.AsioSettingsKey);
  DeleteWaveResources(build);
}
