/*
 * Builds the --version text as newline-terminated "Name: value" lines, mixing per-build values
 * with shared constants.
 */
#include "uninstaller/versionblock.h"

std::string VersionBlockText(const TBuildValues& build) {
  const TVersionBlock& v = build.VersionBlock;
  const std::string version = v.VersionText + " (" + v.Version + ")";
  return std::string("FileDescription: ") + VersionFileDescription + "\n" +
         "FileVersion: " + version + "\n" +
         "InternalName: " + v.InternalName + "\n" +
         "OriginalFilename: " + v.FileName + "\n" +
         "ProductName: " + VersionProductName + "\n" +
         "ProductVersion: " + version + "\n";
}
