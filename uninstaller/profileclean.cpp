// Removal steps 2 and 3: system.ini and control.ini.
#include <string>

#include "forms/inifiles/IniFiles.h"
#include "uninstaller/names.h"
#include "uninstaller/removal_steps.h"

namespace {

// "Tarndrv" alone or followed by a blank and more text; "TarndrvX" or "Tarndrv.drv" are others'.
bool IsDriverSection(const std::string& name) {
  return SameName(name.substr(0, name.find(' ')), DriverSectionName);
}

}  // namespace

void EraseDriverSections() {
  TIniFile systemIni(SystemIni);
  for (const auto& section : systemIni.ReadSections()) {
    if (IsDriverSection(section)) systemIni.EraseSection(section);
  }
}

void DeleteControlPanelEntry() {
  TIniFile controlIni(ControlIni);
  try {
    controlIni.DeleteKey(ControlPanelSection, ControlPanelKey);
  } catch (const EIniFileException&) {
    // control.ini is only the control panel's list; a stale entry there does no harm.
  }
}
