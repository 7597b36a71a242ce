// What differs between the two builds of the uninstaller, the names both builds remove, and the
// error that stops a removal.
#pragma once
#include <string>
#include <vector>

#include "forms/sysutils.h"

// The version block of a build, as the program shows it with --version.
struct TVersionBlock {
  std::string Version;      // file and product version, "4.0.2.0"
  std::string VersionText;  // the same for people, "4.02"
  std::string InternalName;
  std::string FileName;
};

inline constexpr const char* VersionFileDescription = "Unistaller for VELTRA Audio Drivers";
inline constexpr const char* VersionProductName = "Veltra Sound Systems for Windows 95/98 (TM)";

struct TBuildValues {
  std::string Product;  // the product name in every text
  std::string ApplicationTitle;
  std::string WindowCaption;
  std::vector<std::string> RunValues;
  std::string AsioKey;          // HKEY_LOCAL_MACHINE
  std::string AsioSettingsKey;  // HKEY_CURRENT_USER
  std::vector<std::string> CommonDriverFiles;   // system directory, in order
  std::vector<std::string> PrivateDriverFiles;  // system directory, in order
  TVersionBlock VersionBlock;
};

const TBuildValues& TarnBuild();
const TBuildValues& CorvoBuild();

// Names removed by both builds.
inline constexpr const char* DriverModuleFile = "Tarndrv.DRV";  // system directory, deleted first
inline constexpr const char* DriverBitstreamFile = "Tarndrv.bit";
inline constexpr const char* MixerSettingsFile = "Tarndrvmix.ini";  // Windows directory
inline constexpr const char* PciDeviceKey = "ENUM\\PCI\\VEN_7E5C&DEV_4A10";
inline constexpr const char* PciRevisionKeyPrefix = "ENUM\\PCI\\VEN_7E5C&DEV_4A10&SUBSYS_4A107E5C&REV_0";
inline constexpr const char* RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* AsioComClassKey = "CLSID\\{6E17C3D4-5A2F-4B8C-B1E9-7C2D4F6A8E01}";
inline constexpr const char* WaveResourcesKey = "System\\CurrentControlSet\\Control\\MediaResources\\Wave";
inline constexpr const char* SoftwareKeyValue = "SoftwareKey";
inline constexpr const char* DriverSectionName = "Tarndrv";  // system.ini, alone or before a blank
inline constexpr const char* SystemIni = "system.ini";
inline constexpr const char* ControlIni = "control.ini";
inline constexpr const char* ControlPanelSection = "MMCPL";
inline constexpr const char* ControlPanelKey = "TarndrvApplet";
inline constexpr const char* OemInfMask = "oem*.inf";
inline constexpr const char* AnyInfMask = "*.inf";

// Stops the removal; its message names the product and says what failed, by code.
class ERemoveError : public Exception {
 public:
  enum : int {
    RegistryEntry = 1,
    DriverFiles = 2,
    SystemIniUpdate = 3,
    ControlIniUpdate = 4,
    InfFiles = 5,
  };

  ERemoveError(const std::string& product, int code, const std::string& arg = {});

  int Code() const { return code_; }

  // The text a code stands for; arg completes the registry text.
  static std::string CodeText(int code, const std::string& arg = {});

 private:
  int code_;
};
