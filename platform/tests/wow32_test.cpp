/*
 * Checks two mappings between 16-bit and native values: memory blocks known by a 32-bit address,
 * and windows known by a 16-bit handle. An address carries the block's handle in its high word and
 * an offset in its low word, and has to be turned into a pointer, with a length, before use. The
 * address alone is enough for a child process to reach the same memory, which is how the sharing
 * is tested.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/user/user.h"
#include "platform/wow32/wow32.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace {

// Eight digits without a prefix, the form in which the child takes an address.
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
  // The last byte, offset 879 with length 1, ends exactly at 880. The next two requests, 0 + 881
  // and 10 + 871, each end one byte past the block and get null.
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
  // Null, an address that was valid until just now, and values that were never handed out.
  const DWORD cases[] = {0, addr, 0x00070000, 0xFFFF0000, 0x12345678};
  for (DWORD a : cases) {
    EXPECT_EQ(WOWGetVDMPointer(a, 4, 1), nullptr) << Hex(a);
    EXPECT_FALSE(WOWGlobalUnlockFree16(a)) << Hex(a);
  }
  EXPECT_EQ(WOWGlobalAllocLock16(GMEM_ZEROINIT, 0, nullptr), 0u);
  // 0x10001 is 65537, one byte more than a 16-bit offset can reach.
  EXPECT_EQ(WOWGlobalAllocLock16(GMEM_ZEROINIT, 0x10001, nullptr), 0u);
}

TEST(Wow32, ABlockMeansTheSameMemoryInAChildProcess) {
  testsupport::TempMachineRoot root;
  const DWORD addr = WOWGlobalAllocLock16(GMEM_ZEROINIT, 32, nullptr);
  ASSERT_NE(addr, 0u);
  auto* p = static_cast<char*>(WOWGetVDMPointer(addr, 32, 1));
  // The text has 21 characters, the length the child is asked to read, and fits the 32 bytes with
  // its terminator.
  std::strcpy(p, "written by the parent");
  const auto read = testsupport::RunProgram("platform_test_child", {"read-block", Hex(addr), "21"});
  EXPECT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.out, "written by the parent\n");
  const auto write = testsupport::RunProgram("platform_test_child", {"write-block", Hex(addr), "CHILD"});
  EXPECT_EQ(write.exitCode, 0) << write.err;
  // Read through the pointer obtained before the child ran, so both processes must share the
  // memory and not hold copies.
  EXPECT_EQ(std::string(p, 5), "CHILD");
  WOWGlobalUnlockFree16(addr);
  // Freeing in the parent counts for other processes too: a new child can no longer resolve the
  // address.
  const auto after = testsupport::RunProgram("platform_test_child", {"read-block", Hex(addr), "4"});
  EXPECT_EQ(after.out, "null\n");
}

// A driver addresses the window an application recorded by its 16-bit handle: a message posted
// to the handle it maps back to reaches that window and no other.
TEST(Wow32, AWindowIsReachedThroughIts16BitHandle) {
  std::vector<std::pair<HWND, UINT>> got;
  const auto record = [&](HWND h, UINT m, WPARAM, LPARAM) -> LRESULT {
    got.emplace_back(h, m);
    return 0;
  };
  const HWND first = CreateWindowHandle(record, false);
  const HWND second = CreateWindowHandle(record, false);
  const WORD first16 = WOWHandle16(first);
  const WORD second16 = WOWHandle16(second);
  EXPECT_NE(first16, 0);
  EXPECT_NE(first16, second16);
  EXPECT_EQ(WOWHandle32(first16), first);
  // Posted in the reverse order of creation and with different numbers, so swapped handles would
  // show in the recorded pairs.
  ASSERT_TRUE(PostMessageA(WOWHandle32(second16), WM_USER + 1, 0, 0));
  ASSERT_TRUE(PostMessageA(WOWHandle32(first16), WM_USER + 2, 0, 0));
  ProcessPendingMessages();
  EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT>>{{second, WM_USER + 1}, {first, WM_USER + 2}}));
  DestroyWindow(first);
  DestroyWindow(second);
}

}  // namespace
