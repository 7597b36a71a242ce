#include "testsupport/temp_root.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/files/machine.h"

namespace testsupport {

TempMachineRoot::TempMachineRoot() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tarn-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot create a temporary root");
  path_ = tmpl;
  setenv("TARN_ROOT", path_.c_str(), 1);
  // The card services of a test never join the desktop's audio server; a test that wants one
  // starts its own (PrivateAudioServer).
  setenv("JACK_DEFAULT_SERVER", "tarn-test-no-server", 1);
  machine::SetRoot(path_);
}

TempMachineRoot::~TempMachineRoot() {
  std::error_code ec;
  std::filesystem::remove_all(machine::RuntimeDir(), ec);
  std::filesystem::remove_all(path_, ec);
}

}  // namespace testsupport
