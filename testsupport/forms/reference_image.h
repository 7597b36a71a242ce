// Pictures of the program's windows compared with the reference pictures kept in the source tree,
// so that every changed pixel is seen in review.
#pragma once
#include <filesystem>
#include <string>

class TForm;

namespace testsupport {

// The build's folder of pictures to be looked at.
std::filesystem::path ScreenshotPath(const std::string& file);

// Renders the form into the screenshots folder as `name`.png and expects it to be the reference
// picture of that name pixel for pixel; a difference is told with the rectangle that holds it and
// a picture of it beside the rendering. With TARN_UPDATE_REFERENCES=1 in the environment the
// rendering becomes the reference instead (a change of look, committed with its code).
void ExpectLooksAsReference(TForm* form, const std::string& name);

}  // namespace testsupport
