/*
 * Supplies the values that steer a removal for each product, and the wording of the error that
 * stops one. The removal keeps only a reference to its set, so both sets are function-local
 * statics that outlive it. The texts are picked by code in a static function, which lets the
 * removal show one as a mere note without throwing.
 */
#include "uninstaller/glob.h"

const TBuildValues& TarnBuild() {
  // The entries are matched by position to the members of TBuildValues; two swapped strings would
  // still compile.
  static const TBuildValues values{
      "Tarn 8 Midi",
      "Tarn 8 Midi Deinstallation",
      "Tarn 8 Midi Uninstaller",
      {"Tarn8mManager", "RunTarn8mManager"},
      "SOFTWARE\\ASIO\\ASIO Tarn 8 Midi",
      "SOFTWARE\\VELTRA\\ASIO\\VELTRA Tarn 8 Midi",
      {"Tarndrv.VXD", "Tarndrvcfg.dll", "Tarndrvdlg.dll", "Tarnmgr95.exe"},
      {},
      {"4.0.2.0", "4.02", "tarnuninst", "tarnuninst"},
  };
  return values;
}

const TBuildValues& CorvoBuild() {
  static const TBuildValues values{
      "Corvo",
      "Corvo Deinstallation",
      "CorvoRemover",
      {"CorvoManager", "RunCorvoManager"},
      "SOFTWARE\\ASIO\\ASIO Corvo",
      "SOFTWARE\\VELTRA\\ASIO\\VELTRA Corvo",
      {"Tarndrv.VXD", "Tarndrvcfg.dll", "Tarndrvdlg.dll", "Corvo95.exe"},
      {"asiotarndrv.dll", "corvo.exe"},
      {"4.0.1.0", "4.01", "corvouninst", "corvouninst.exe"},
  };
  return values;
}

ERemoveError::ERemoveError(const std::string& product, int code, const std::string& arg)
    : Exception("Error while removing " + product + " components.\r\n" + CodeText(code, arg)),
      code_(code) {}

std::string ERemoveError::CodeText(int code, const std::string& arg) {
  switch (code) {
    case RegistryEntry:
      return "Could not remove registry entry " + arg + ".";
    case DriverFiles:
      return "Could not remove all driver files. This is not critical because this files will be "
             "overwritten by new driver files.";
    case SystemIniUpdate:
      return "Could not update \"system.ini\".";
    case ControlIniUpdate:
      return "Could not update \"control.ini\".";
    case InfFiles:
      return "Could not delete .inf file(s).";
    // An unlisted code still gets a text: 9 gives "Code: 9".
    default:
      return "Code: " + std::to_string(code);
  }
}
