/*
 * Renders a form to a PNG and compares it with the stored picture, failing the current test on any
 * difference. The ASSERT macros return from ExpectLooksAsReference only, so its caller runs on
 * after a failure.
 */
#include "testsupport/forms/reference_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "forms/render.h"
#include "platform/files/machine.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

bool UpdatingReferences() {
  const char* update = std::getenv("TARN_UPDATE_REFERENCES");
  // Only "1" switches updating on; "0" or an empty value leaves the comparison in force.
  return update != nullptr && std::string_view(update) == "1";
}

}  // namespace

fs::path ScreenshotPath(const std::string& file) {
  const fs::path folder = machine::ProgramDir().parent_path() / "screenshots";
  fs::create_directories(folder);
  return folder / file;
}

void ExpectLooksAsReference(TForm* form, const std::string& name) {
  const fs::path rendered = ScreenshotPath(name + ".png");
  const fs::path diff = ScreenshotPath(name + "-diff.png");
  const fs::path reference = fs::path(TARN_REFERENCE_DIR) / (name + ".png");
  // A diff left by an earlier run would otherwise outlast a run that now matches.
  fs::remove(diff);
  ASSERT_TRUE(RenderToPng(form, rendered.string())) << rendered;
  // Decided before any comparison, so a missing reference or one of another size can be replaced.
  if (UpdatingReferences()) {
    fs::create_directories(reference.parent_path());
    fs::copy_file(rendered, reference, fs::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(fs::exists(reference)) << "no reference picture " << reference
                                     << " (make references renders them all)";
  const TImageDifference d = ComparePngs(rendered.string(), reference.string(), diff.string());
  ASSERT_TRUE(d.readable) << rendered << " or " << reference << " cannot be read";
  ASSERT_TRUE(d.sameSize) << rendered << " is not of the size of " << reference;
  EXPECT_EQ(d.pixels, 0) << name << ": pixels differ in x " << d.left << ".." << d.right << ", y " << d.top
                         << ".." << d.bottom << "; see " << diff << " (red) and " << rendered;
}

}  // namespace testsupport
