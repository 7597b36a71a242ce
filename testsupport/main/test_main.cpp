// The main of every test program: GoogleTest's, with the cases isolated from each other.
#include <gtest/gtest.h>

#include "testsupport/main/case_isolation.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new testsupport::CaseIsolation);
  return RUN_ALL_TESTS();
}
