// The removal error's message and code, for every code and both products.
#include <gtest/gtest.h>

#include "uninstaller/glob.h"

namespace {

// Each case builds the error directly from a product name, a code and an argument, so no removal
// step has to fail first. Codes 1 to 5 have a sentence of their own, while 17 and -1 have none and
// fall back to the bare number.
TEST(RemoveError, MessageNamesTheProductAndWhatFailed) {
  struct Case {
    const TBuildValues& build;
    int code;
    // Goes into the text for code 1, where it is the registry key. The case with code 17 passes
    // "x" and expects it to be left out.
    const char* arg;
    const char* text;
  } cases[] = {
      {TarnBuild(), 1, "ENUM\\PCI\\VEN_7E5C&DEV_4A10",
       "Could not remove registry entry ENUM\\PCI\\VEN_7E5C&DEV_4A10."},
      {TarnBuild(), 2, "",
       "Could not remove all driver files. This is not critical because this files will be "
       "overwritten by new driver files."},
      {CorvoBuild(), 3, "", "Could not update \"system.ini\"."},
      {CorvoBuild(), 4, "", "Could not update \"control.ini\"."},
      {TarnBuild(), 5, "", "Could not delete .inf file(s)."},
      {CorvoBuild(), 17, "x", "Code: 17"},
      {TarnBuild(), -1, "", "Code: -1"},
  };
  for (const auto& c : cases) {
    const ERemoveError error(c.build.Product, c.code, c.arg);
    EXPECT_EQ(error.Code(), c.code);
    EXPECT_EQ(error.Message(),
              "Error while removing " + c.build.Product + " components.\r\n" + c.text);
    const Exception& general = error;  // caught as the general exception, it keeps its text
    EXPECT_STREQ(general.what(), error.Message().c_str());
  }
}

}  // namespace
