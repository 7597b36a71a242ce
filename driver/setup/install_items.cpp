/*
 * Describes an installation as a list of items, each with a label, a function that puts the thing
 * in place and one that tells whether it is there; those that rest on a file also report what
 * blocks them. The functions hold copies of what they need and act only when called.
 * FoldersCanBeMade and NothingInTheWay look for obstacles, and WriteDefaultHardware handles
 * hardware.ini, which is not in the list. Failures are printed to stderr and come back as false.
 */
#include "driver/setup/install_items.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/files/files.h"
#include "platform/files/machine.h"
#include "platform/kit/reg_key.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"

namespace fs = std::filesystem;

namespace tarnsetup {
namespace {

constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kWaveKey = "System\\CurrentControlSet\\Control\\MediaResources\\Wave";
constexpr const char* kWaveEntry = "Tarndrv.DRV<0000>";
constexpr const char* kClassKey = "System\\CurrentControlSet\\Services\\Class\\MEDIA\\0001";
// The same GUID stands in the CLSID value of the ASIO key below; an ASIO host follows that value
// to this class, so the two must change together.
constexpr const char* kComClassKey = "CLSID\\{6E17C3D4-5A2F-4B8C-B1E9-7C2D4F6A8E01}";
constexpr const char* kPciKeys[] = {"ENUM\\PCI\\VEN_7E5C&DEV_4A10",
                                    "ENUM\\PCI\\VEN_7E5C&DEV_4A10&SUBSYS_4A107E5C&REV_01",
                                    "ENUM\\PCI\\VEN_7E5C&DEV_4A10&SUBSYS_4A107E5C&REV_02"};

struct LineNames {
  const char* product;
  const char* runValues[2];
  const char* asioKey;
  const char* asioSettingsKey;
  const char* managerFile;
  std::vector<const char*> privateFiles;
};

LineNames NamesOf(Line line) {
  if (line == Line::Corvo) {
    return {"Corvo", {"CorvoManager", "RunCorvoManager"}, "SOFTWARE\\ASIO\\ASIO Corvo",
            "SOFTWARE\\VELTRA\\ASIO\\VELTRA Corvo", "Corvo95.exe", {"asiotarndrv.dll", "corvo.exe"}};
  }
  return {"Tarn 8 Midi", {"Tarn8mManager", "RunTarn8mManager"}, "SOFTWARE\\ASIO\\ASIO Tarn 8 Midi",
          "SOFTWARE\\VELTRA\\ASIO\\VELTRA Tarn 8 Midi", "Tarnmgr95.exe", {}};
}

bool Fail(const std::string& what) {
  std::fprintf(stderr, "tarn-setup: %s\n", what.c_str());
  return false;
}

// Registry helpers --------------------------------------------------------------------------------

struct Value {
  // An empty name means the key's default value, as the COM class item uses it.
  const char* name;
  std::string text;  // REG_SZ
};

// Opens the key if it is there and creates it, with missing parents, if not. Writing stops at the
// first value that fails, and the ones before it stay; with no values, rc is still that of the
// create.
bool WriteKey(HKEY root, const std::string& path, const std::vector<Value>& values) {
  kit::RegKey key;
  LONG rc = RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(), nullptr);
  if (rc != ERROR_SUCCESS) return Fail("cannot create key " + path + ": " + registry::DescribeError(rc));
  for (const auto& v : values) {
    // REG_SZ data counts its closing zero, hence the size plus one.
    rc = RegSetValueExA(key.get(), v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.text.c_str()),
                        static_cast<DWORD>(v.text.size() + 1));
    if (rc != ERROR_SUCCESS) break;
  }
  return rc == ERROR_SUCCESS || Fail("cannot write below " + path + ": " + registry::DescribeError(rc));
}

bool KeyExists(HKEY root, const std::string& path) {
  kit::RegKey key;
  return RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.out()) == ERROR_SUCCESS;
}

bool ValueExists(HKEY root, const std::string& path, const char* name) {
  kit::RegKey key;
  return RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.out()) == ERROR_SUCCESS &&
         RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Presence means only that the key opens: its values are not compared, so a key that holds other
// text still counts as there.
Item KeyItem(HKEY root, const char* rootName, const std::string& path, std::vector<Value> values) {
  return {std::string(rootName) + "\\" + path, [=] { return WriteKey(root, path, values); },
          [=] { return KeyExists(root, path); }};
}

// File helpers ------------------------------------------------------------------------------------

fs::path BuildLibDir() {
#ifdef TARN_BUILD_LIB_DIR
  return TARN_BUILD_LIB_DIR;
#else
  return machine::ProgramDir().parent_path() / "lib";
#endif
}

// Unlike WriteText, this does not create dir, so the folder has to exist before the copy.
bool CopyInto(const fs::path& from, const fs::path& dir, const std::string& name) {
  std::error_code ec;
  const fs::path to = dir / name;
  if (auto existing = FindNoCase(dir, name); existing && *existing != to) fs::remove(*existing, ec);
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return Fail("cannot copy " + from.string() + " to " + to.string() + ": " + ec.message());
  return true;
}

bool WriteText(const fs::path& path, const std::string& text, bool executable = false) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return Fail("cannot create the folder " + path.parent_path().string() + ": " + ec.message());
  if (!WriteFileAtomic(path, text)) return Fail("cannot write " + path.string());
  if (executable) chmod(path.c_str(), 0755);
  return true;
}

// The file of dir named name (without regard to case) is in the way when it is not a file: a
// folder there reads as installed, yet nobody can load or read it.
std::string NotAFile(const fs::path& dir, const std::string& name) {
  // An empty answer means no obstacle, which covers a missing file too. is_regular_file follows
  // links, so a link to a regular file passes.
  const auto found = FindNoCase(dir, name);
  std::error_code ec;
  if (!found || fs::is_regular_file(*found, ec)) return "";
  const bool folder = fs::is_directory(*found, ec);
  return found->string() + (folder ? " is a folder" : " is not a file") +
         ", where the installation needs a file";
}

// make runs only when no spelling of name exists in dir, so a file already there keeps its
// contents on a repeated run. A folder of that name would satisfy both of the first two functions,
// which is why the obstacle function is there as well.
Item FileItem(const fs::path& dir, const std::string& name, std::function<bool(const fs::path&)> make) {
  return {(dir / name).string(),
          [=] { return FindNoCase(dir, name) ? true : make(dir / name); },
          [=] { return FindNoCase(dir, name).has_value(); },
          [=] { return NotAFile(dir, name); }};
}

Item DummyFile(const fs::path& dir, const std::string& name, const std::string& text) {
  return FileItem(dir, name, [text](const fs::path& p) { return WriteText(p, text); });
}

// Profile helpers ---------------------------------------------------------------------------------

Item ProfileItem(const char* file, const char* section, const char* key, const char* value) {
  // The functions copy the pointers, not the text, so the four arguments must outlive the item;
  // the calls below pass literals.
  return {std::string(file) + " [" + section + "] " + key,
          [=] {
            return WritePrivateProfileStringA(section, key, value, file) ||
                   Fail(std::string("cannot write ") + file);
          },
          [=] {
            char buf[256];
            // The default \x01 comes back when the key is missing, and an empty value gives length
            // 0; both count as not installed.
            return GetPrivateProfileStringA(section, key, "\x01", buf, sizeof buf, file) > 0 && buf[0] != '\x01';
          },
          [=] { return NotAFile(machine::WindowsDir(), file); }};
}

std::string InfText(const char* product) {
  return std::string("; Driver installation information for ") + product +
         "\n[Version]\nSignature=\"$CHICAGO$\"\nClass=MEDIA\nProvider=%Veltra%\n\n"
         "[Tarn.CopyList]\nTarndrv.DRV\nTarndrv.VXD\nTarndrv.bit\n\n[Strings]\nVeltra=\"Veltra\"\n";
}

}  // namespace

bool FoldersCanBeMade() {
  const fs::path root = machine::Root();
  // Outermost folder first, so the message names the obstacle nearest the root. A folder that does
  // not exist yet is no obstacle.
  for (const fs::path& folder : {root, root / "windows", root / "windows" / "system",
                                 root / "windows" / "inf", root / "windows" / "inf" / "other"}) {
    std::error_code ec;
    const auto status = fs::status(folder, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
      return Fail(folder.string() + " is a file, where the installation needs a folder");
    }
  }
  return true;
}

bool NothingInTheWay(const std::vector<Item>& items) {
  // Goes on after a hit so that one call prints every obstacle found; after this line clear is
  // only ever set to false.
  bool clear = true;
  auto check = [&](const std::string& obstacle) {
    if (!obstacle.empty()) clear = Fail(obstacle);
  };
  for (const auto& item : items) check(item.obstacle());
  // hardware.ini is written by WriteDefaultHardware and is no item, so the loop does not cover it.
  check(NotAFile(machine::Root(), "hardware.ini"));
  return clear;
}

std::string DefaultHardwareIni(int cards) {
  std::string text =
      "; The simulated hardware of this machine, read by the card service when it starts.\n"
      "; Cards: 1..4. DriverState, CardNState: the start-up state codes (1 = ready).\n"
      "; CardNDevnode: the device-node value of card N. ForeignDevice: 0 none, 1 a device of another\n"
      "; maker, 2 another product of the card's maker. [Sources]: e.g. Card1In1-2=tone 1000 -6.\n"
      "[Hardware]\nCards=" + std::to_string(cards) + "\nDriverState=1\nForeignDevice=0\n";
  // All four cards get their lines whatever cards is, so raising Cards later needs no new ones.
  // Card 1 gets 0x00005A01; the ten characters and the closing zero fit the 16 bytes.
  for (int c = 1; c <= 4; ++c) {
    char devnode[16];
    std::snprintf(devnode, sizeof devnode, "0x%08X", 0x5A00 + c);
    text += "Card" + std::to_string(c) + "State=1\nCard" + std::to_string(c) + "Devnode=" + devnode + "\n";
  }
  return text + "\n[Sources]\n";
}

bool WriteDefaultHardware(int cards) {
  const fs::path path = machine::Root() / "hardware.ini";
  // An existing file, in any spelling, is kept and counts as success; cards then has no effect.
  return FindNoCase(machine::Root(), "hardware.ini") || WriteText(path, DefaultHardwareIni(cards));
}

std::vector<Item> InstallationItems(const Options& options) {
  const LineNames n = NamesOf(options.line);
  const fs::path sys = machine::SystemDir();
  const fs::path win = machine::WindowsDir();
  const std::string managerPath = (sys / n.managerFile).string();
  std::vector<Item> items;

  // Driver files: the module and the card service are the real ones of this build.
  items.push_back(FileItem(sys, "Tarndrv.DRV", [sys](const fs::path&) { return CopyInto(BuildLibDir() / "libtarndrv.so", sys, "Tarndrv.DRV"); }));
  // The card service program goes in under the name Tarndrv.VXD. The path argument is unused
  // because CopyInto builds the same one from sys and the name.
  items.push_back(FileItem(sys, "Tarndrv.VXD", [sys](const fs::path&) { return CopyInto(machine::ProgramDir() / "tarncard", sys, "Tarndrv.VXD"); }));
  items.push_back(DummyFile(sys, "Tarndrv.bit", "TARN8M FPGA bitstream 4.02\n"));
  items.push_back(DummyFile(sys, "Tarndrvcfg.dll", "Tarn 8 Midi control panel applet\n"));
  items.push_back(DummyFile(sys, "Tarndrvdlg.dll", "Tarn 8 Midi driver dialogs\n"));
  // The path of tarnmgr is fixed in the script when the list is built, so moving the program
  // folder later breaks it. exec lets the manager take the shell's place, and the quoted $@ keeps
  // arguments with spaces whole.
  const std::string launcher = "#!/bin/sh\nexec \"" + (machine::ProgramDir() / "tarnmgr").string() + "\" \"$@\"\n";
  items.push_back(FileItem(sys, n.managerFile, [launcher](const fs::path& p) { return WriteText(p, launcher, true); }));
  for (const char* f : n.privateFiles) items.push_back(DummyFile(sys, f, std::string(n.product) + " component\n"));
  items.push_back(DummyFile(win, "Tarndrvmix.ini", "; Mixer settings of the Tarn 8 Midi cards\n"));

  // Registry.
  for (const char* pci : kPciKeys) {
    items.push_back(KeyItem(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", pci,
                            {{"DeviceDesc", std::string(n.product) + " PCI Audio"}, {"Class", "MEDIA"}}));
  }
  for (const char* run : n.runValues) {
    // Not a KeyItem, because the Run key is shared: its presence says nothing about this value, so
    // the value itself is looked up.
    items.push_back({std::string("Run value ") + run,
                     [=] { return WriteKey(HKEY_LOCAL_MACHINE, kRunKey, {{run, managerPath}}); },
                     [=] { return ValueExists(HKEY_LOCAL_MACHINE, kRunKey, run); }});
  }
  items.push_back(KeyItem(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", n.asioKey,
                          {{"CLSID", "{6E17C3D4-5A2F-4B8C-B1E9-7C2D4F6A8E01}"}, {"Description", std::string("ASIO ") + n.product}}));
  items.push_back(KeyItem(HKEY_CURRENT_USER, "HKEY_CURRENT_USER", n.asioSettingsKey, {{"BufferSize", "512"}}));
  items.push_back(KeyItem(HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", kComClassKey, {{"", std::string("ASIO ") + n.product}}));
  items.push_back(KeyItem(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", kClassKey,
                          {{"Driver", "Tarndrv.DRV"}, {"DriverDesc", n.product}}));
  // SoftwareKey points back to the class key of the item just before, so both must name the same
  // path.
  items.push_back(KeyItem(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", std::string(kWaveKey) + "\\" + kWaveEntry,
                          {{"Driver", "Tarndrv.DRV"}, {"FriendlyName", n.product}, {"SoftwareKey", kClassKey}}));

  // Profile files and the driver database.
  items.push_back(ProfileItem("system.ini", "Tarndrv", "Version", "4.02"));
  items.push_back(ProfileItem("control.ini", "MMCPL", "TarndrvApplet", "Tarndrvcfg.dll"));
  items.push_back(DummyFile(win / "inf", "oem7.inf", InfText(n.product)));
  // WriteText creates the folders where they are missing; both files hold the same text.
  items.push_back(DummyFile(win / "inf" / "other", "VeltraTarn8M.inf", InfText(n.product)));
  return items;
}

}  // namespace tarnsetup
