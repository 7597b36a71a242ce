#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/wow32/wow32.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace {

std::string Hex(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", v);
  return b;
}

TEST(Wow32, BlocksAreZeroFilledAndExactlySized) {
  testsupport::TempMachineRoot root;
  HMEM16 h = 0;
  const DWORD addr = WOWGlobalAllocLock16(GMEM_ZEROINIT, 880, &h);
  ASSERT_NE(addr, 0u);
  EXPECT_EQ(LOWORD(addr), 0);
  EXPECT_EQ(HIWORD(addr), h);
  const auto* p = static_cast<const BYTE*>(WOWGetVDMPointer(addr, 880, 1));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 880; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_NE(WOWGetVDMPointer(addr + 879, 1, 1), nullptr);
  EXPECT_EQ(WOWGetVDMPointer(addr, 881, 1), nullptr);
  EXPECT_EQ(WOWGetVDMPointer(addr + 10, 871, 1), nullptr);
  EXPECT_TRUE(WOWGlobalUnlockFree16(addr));
}

TEST(Wow32, UnknownFreedAndNullAddressesFailCleanly) {
  testsupport::TempMachineRoot root;
  const DWORD addr = WOWGlobalAllocLock16(GMEM_ZEROINIT, 4, nullptr);
  ASSERT_NE(addr, 0u);
  ASSERT_TRUE(WOWGlobalUnlockFree16(addr));
  const DWORD cases[] = {0, addr, 0x00070000, 0xFFFF0000, 0x12345678};
  for (DWORD a : cases) {
    EXPECT_EQ(WOWGetVDMPointer(a, 4, 1), nullptr) << Hex(a);
    EXPECT_FALSE(WOWGlobalUnlockFree16(a)) << Hex(a);
  }
  EXPECT_EQ(WOWGlobalAllocLock16(GMEM_ZEROINIT, 0, nullptr), 0u);
  EXPECT_EQ(WOWGlobalAllocLock16(GMEM_ZEROINIT, 0x10001, nullptr), 0u);
}

TEST(Wow32, ABlockMeansTheSameMemoryInAChildProcess) {
  testsupport::TempMachineRoot root;
  const DWORD addr = WOWGlobalAllocLock16(GMEM_ZEROINIT, 32, nullptr);
  ASSERT_NE(addr, 0u);
  auto* p = static_cast<char*>(WOWGetVDMPointer(addr, 32, 1));
  std::strcpy(p, "written by the parent");
  const auto read = testsupport::RunProgram("platform_test_child", {"read-block", Hex(addr), "21"});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.out, "written by the parent\n");
  const auto write = testsupport::RunProgram("platform_test_child", {"write-block", Hex(addr), "CHILD"});
  EXPECT_EQ(write.exitCode, 0) << write.err;
  EXPECT_EQ(std::string(p, 5), "CHILD");
  WOWGlobalUnlockFree16(addr);
  const auto after = testsupport::RunProgram("platform_test_child", {"read-block", Hex(addr), "4"});
  EXPECT_EQ(after.out, "null\n");
}

TEST(Wow32, WindowHandlesMapTo16BitsAndBack) {
  EXPECT_EQ(WOWHandle32(WOWHandle16(0x1234)), HWND(0x1234));
}

}  // namespace
