/*
 * Exercises the registry's calls against a SQLite store in a temporary machine root: names and
 * limits, enumeration, buffer sizes, deletion, transactions, damaged files and several processes
 * at once. Each test makes its TempMachineRoot before it opens a key, since the calls work on the
 * current root and a handle from another one is refused. Key owns a handle for a scope, and small
 * helpers turn results into strings and lists that can be compared whole. Changes from outside
 * come from the tarnreg program, from Writer's child process or from registry_rows, which writes
 * to the database directly.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/files/machine.h"
#include "platform/registry/regfile.h"
#include "platform/registry/registry.h"
#include "testsupport/no_room.h"
#include "registry_rows.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace fs = std::filesystem;

// Declared outside the unnamed namespace, where it would name a different variable. Writer passes
// it on so that its child gets this process's environment.
extern char** environ;

namespace {

// A key of HKEY_LOCAL_MACHINE created (or opened) for the test, closed at the end.
class Key {
 public:
  // A failure is kept in status_ instead of being reported here, so a test can create a key that
  // must be refused and compare the code.
  explicit Key(const char* path, HKEY parent = HKEY_LOCAL_MACHINE, REGSAM sam = KEY_ALL_ACCESS) {
    status_ = RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key_,
                              &disposition_);
  }
  ~Key() {
    // After a failed create there is no handle to close.
    if (status_ == ERROR_SUCCESS) RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Lets a Key stand wherever the calls take an HKEY, also as the parent of another Key.
  operator HKEY() const { return key_; }
  LONG status() const { return status_; }
  DWORD disposition() const { return disposition_; }

 private:
  HKEY key_ = 0;
  LONG status_;
  DWORD disposition_ = 0;
};

LONG SetString(HKEY key, const char* name, const std::string& value) {
  // The size counts the terminator that c_str() supplies, so "hello" is stored as 6 bytes.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1));
}

LONG SetDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Any failure reads as "<missing>": no such value, a key deleted meanwhile, or data longer than
// the 256 bytes. The type is not checked, and the returned string stops at the first zero byte.
std::string GetString(HKEY key, const char* name) {
  char buf[256] = {};
  DWORD size = sizeof buf;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS) {
    return "<missing>";
  }
  return buf;
}

std::vector<std::string> ValueNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    // Set again in each pass, because the call replaces it with the length of the name found; left
    // alone, the next longer name would not fit.
    DWORD size = sizeof name;
    if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

// Works as ValueNames does, ending at the first error of whatever kind, so a subkey name too long
// for the buffer would cut the list short.
std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

// Keeps the result code alone; the handle is closed at once, so a probe leaves nothing open that
// could affect a later deletion.
LONG OpenResult(const char* path, HKEY parent = HKEY_LOCAL_MACHINE) {
  HKEY key = 0;
  const LONG r = RegOpenKeyExA(parent, path, 0, KEY_READ, &key);
  if (r == ERROR_SUCCESS) RegCloseKey(key);
  return r;
}

// One separator at the end of a path is accepted, while a leading or doubled one is a bad path
// rather than a missing key. Names match whole: "Tarn" does not find "Tarn 8 Midi". Opening with
// another spelling reports an existing key and leaves the stored name as "Veltra".
TEST(Registry, KeysMatchWithoutRegardToCaseAndKeepTheirFirstSpelling) {
  testsupport::TempMachineRoot root;
  Key created("Software\\Veltra\\Tarn 8 Midi");
  ASSERT_EQ(created.status(), ERROR_SUCCESS);
  EXPECT_EQ(created.disposition(), DWORD(REG_CREATED_NEW_KEY));
  struct Case {
    const char* path;
    LONG result;
  } cases[] = {
      {"Software\\Veltra\\Tarn 8 Midi", ERROR_SUCCESS}, {"SOFTWARE\\VELTRA\\TARN 8 MIDI", ERROR_SUCCESS},
      {"software\\veltra\\tarn 8 midi\\", ERROR_SUCCESS}, {"Software\\Veltra\\Tarn", ERROR_FILE_NOT_FOUND},
      {"\\Software", ERROR_BAD_PATHNAME},                 {"Software\\\\Veltra", ERROR_BAD_PATHNAME},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenResult(c.path), c.result) << c.path;
  EXPECT_EQ(OpenResult("Software", HKEY_CURRENT_USER), ERROR_FILE_NOT_FOUND);  // roots are apart

  Key again("SOFTWARE\\veltra");
  EXPECT_EQ(again.disposition(), DWORD(REG_OPENED_EXISTING_KEY));
  Key software("software");
  EXPECT_EQ(SubkeyNames(software), std::vector<std::string>{"Veltra"});
}

TEST(Registry, ValuesKeepCreationOrderAndFirstSpelling) {
  testsupport::TempMachineRoot root;
  Key key("Software\\Order");
  // The last name differs from "alpha" in case alone, so it replaces that value's data but neither
  // its name nor its place: four values remain, and "Alpha" reads "ALPHA".
  for (const char* name : {"Zeta", "alpha", "Mid", "", "ALPHA"}) ASSERT_EQ(SetString(key, name, name), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"Zeta", "alpha", "Mid", ""}));
  EXPECT_EQ(GetString(key, "Alpha"), "ALPHA");
  // The default value: a null name and an empty one are the same.
  EXPECT_EQ(GetString(key, nullptr), "");
  ASSERT_EQ(SetString(key, nullptr, "dflt"), ERROR_SUCCESS);
  EXPECT_EQ(GetString(key, ""), "dflt");
  ASSERT_EQ(RegDeleteValueA(key, "zeta"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "zeta"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(SetString(key, "Zeta", "back"), ERROR_SUCCESS);  // a new value goes to the end
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"alpha", "Mid", "", "Zeta"}));
}

// The order ignores case: a, b, B2, C. By byte value the capitals would come first, as B2, C, a,
// b.
TEST(Registry, SubkeysEnumerateByName) {
  testsupport::TempMachineRoot root;
  Key parent("Enum");
  for (const char* name : {"b", "C", "a", "B2"}) Key child(name, parent);
  EXPECT_EQ(SubkeyNames(parent), (std::vector<std::string>{"a", "b", "B2", "C"}));
  char small[2];
  DWORD size = sizeof small;
  // Index 2 is "B2", which needs three bytes with its terminator, one more than the buffer has.
  // The size is then set again, since the failed call may have changed it.
  EXPECT_EQ(RegEnumKeyExA(parent, 2, small, &size, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  size = sizeof small;
  EXPECT_EQ(RegEnumKeyExA(parent, 4, small, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

// Returns an error as its number in angle brackets, so that a name and the end of the list can be
// checked by the same comparison and a failure shows its code.
std::string ValueAt(HKEY key, DWORD index) {
  char name[64];
  DWORD size = sizeof name;
  const LONG r = RegEnumValueA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
  return r == ERROR_SUCCESS ? std::string(name, size) : "<" + std::to_string(r) + ">";
}

std::string SubkeyAt(HKEY key, DWORD index) {
  char name[64];
  DWORD size = sizeof name;
  const LONG r = RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr);
  return r == ERROR_SUCCESS ? std::string(name, size) : "<" + std::to_string(r) + ">";
}

// Each index is found from the one before; whatever changed meanwhile, by any process, counts.
TEST(Registry, EnumerationSeesChangesMadeBetweenItsCalls) {
  testsupport::TempMachineRoot root;
  Key values("Values");
  Key other("Other");
  for (const char* name : {"a", "b", "c", "d", "e"}) SetString(values, name, "x");
  for (const char* name : {"v", "w"}) SetString(other, name, "x");
  for (const char* name : {"k1", "k3", "k5"}) Key sub(name, values);
  // Runs tarnreg as a process of its own on the same root, so that its changes reach the store
  // without passing through this process.
  const auto tarnreg = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--root", root.path().string()});
    return testsupport::RunProgram("tarnreg", args).exitCode;
  };

  EXPECT_EQ(ValueAt(values, 0), "a");
  EXPECT_EQ(ValueAt(values, 0), "a");  // asked again
  EXPECT_EQ(ValueAt(values, 1), "b");
  // Asks another key between two calls on the first, whose next index must still be right.
  EXPECT_EQ(ValueAt(other, 2), "<" + std::to_string(ERROR_NO_MORE_ITEMS) + ">");
  EXPECT_EQ(ValueAt(values, 2), "c");
  ASSERT_EQ(RegDeleteValueA(values, "a"), ERROR_SUCCESS);  // here: b c d e
  EXPECT_EQ(ValueAt(values, 3), "e");
  ASSERT_EQ(tarnreg({"delete", "HKLM\\Values", "b"}), 0);  // elsewhere: c d e
  // Three values are left, so the index that gave "e" a moment ago is now past the end. The next
  // calls step back to 1 and on to 2, which must follow the new list c d e.
  EXPECT_EQ(ValueAt(values, 3), "<" + std::to_string(ERROR_NO_MORE_ITEMS) + ">");
  EXPECT_EQ(ValueAt(values, 1), "d");
  EXPECT_EQ(ValueAt(values, 2), "e");

  EXPECT_EQ(SubkeyAt(values, 0), "k1");
  EXPECT_EQ(SubkeyAt(values, 1), "k3");
  { Key sub("K2", values); }  // here: k1 K2 k3 k5
  // K2 sorts before k3 and moves it from index 1 to 2, so the same name is returned twice in a
  // row. An index is a place in the present list, not a bookmark.
  EXPECT_EQ(SubkeyAt(values, 2), "k3");
  ASSERT_EQ(tarnreg({"delete", "HKLM\\Values\\k1"}), 0);  // elsewhere: K2 k3 k5
  EXPECT_EQ(SubkeyAt(values, 3), "<" + std::to_string(ERROR_NO_MORE_ITEMS) + ">");
  EXPECT_EQ(SubkeyAt(values, 1), "k3");
  EXPECT_EQ(SubkeyAt(values, 2), "k5");
}

// A key with many values or subkeys is enumerated and exported in one pass, not item by item from
// the start (which took a minute for 10,000).
TEST(Registry, ManyValuesAndSubkeysAreWalkedInOnePass) {
  testsupport::TempMachineRoot root;
  constexpr DWORD kCount = 10000;
  Key key("Many");
  {
    // Puts 20,000 writes into one commit; it must be committed before the block ends, or they
    // would be undone.
    registry::Transaction writes;
    for (DWORD i = 0; i < kCount; ++i) {
      const std::string name = "v" + std::to_string(i);
      ASSERT_EQ(SetDword(key, name.c_str(), i), ERROR_SUCCESS);
      Key sub(name.c_str(), key);
    }
    ASSERT_EQ(writes.Commit(), ERROR_SUCCESS);
  }
  // Taken after the writes, so the limit of ten seconds covers the two enumerations and the
  // export, not the filling of the key.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ValueNames(key).size(), kCount);
  EXPECT_EQ(SubkeyNames(key).size(), kCount);
  std::string text;
  ASSERT_EQ(registry::ExportText("HKEY_LOCAL_MACHINE\\Many", &text), ERROR_SUCCESS);
  // In order of name "v9999" comes last of the 10,000, so finding it shows that the export reached
  // the end.
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Many\\v9999]"), std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(Registry, NamesBeyondThePlatformLimitsAreRefusedAtEveryWrite) {
  testsupport::TempMachineRoot root;
  const std::string longestKey(kMaxKeyNameLength, 'k');
  const std::string tooLongKey(kMaxKeyNameLength + 1, 'k');
  const std::string longestValue(kMaxValueNameLength, 'v');
  const std::string tooLongValue(kMaxValueNameLength + 1, 'v');
  Key names("Names");
  // The calls are stored as functions and run one by one in the loop below, in the order listed.
  // That order matters: a case checking that "New" was not made looks at what the refused call
  // before it left behind. A path with one bad name must create none of its keys, not even the
  // good ones ahead of it.
  struct Case {
    const char* what;
    std::function<LONG()> call;
    LONG result;
  } cases[] = {
      {"longest key name", [&] { return Key(longestKey.c_str(), names).status(); }, ERROR_SUCCESS},
      {"longer key name", [&] { return Key(tooLongKey.c_str(), names).status(); }, ERROR_INVALID_PARAMETER},
      {"longer name at the end of a path", [&] { return Key(("New\\" + tooLongKey).c_str(), names).status(); },
       ERROR_INVALID_PARAMETER},
      {"nothing of that path made", [&] { return OpenResult("Names\\New"); }, ERROR_FILE_NOT_FOUND},
      {"longest value name", [&] { return SetDword(names, longestValue.c_str(), 1); }, ERROR_SUCCESS},
      {"longer value name", [&] { return SetDword(names, tooLongValue.c_str(), 1); }, ERROR_INVALID_PARAMETER},
      {"longer value name, a string", [&] { return SetString(names, tooLongValue.c_str(), "x"); },
       ERROR_INVALID_PARAMETER},
      {"key name with a line feed", [&] { return Key("a\nb", names).status(); }, ERROR_INVALID_PARAMETER},
      {"key name with a return", [&] { return Key("New\\a\rb", names).status(); }, ERROR_INVALID_PARAMETER},
      {"nothing of that path made either", [&] { return OpenResult("Names\\New"); }, ERROR_FILE_NOT_FOUND},
      {"value name with a line feed", [&] { return SetDword(names, "a\nb", 1); }, ERROR_INVALID_PARAMETER},
      {"value name with a return", [&] { return SetString(names, "a\r", "x"); }, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.result) << c.what;

  // What the store holds, export writes, and it comes back whole.
  std::string exported;
  ASSERT_EQ(registry::ExportText("HKEY_LOCAL_MACHINE\\Names", &exported), ERROR_SUCCESS);
  EXPECT_NE(exported.find("\"" + longestValue + "\"=dword:00000001"), std::string::npos);
  EXPECT_NE(exported.find("[HKEY_LOCAL_MACHINE\\Names\\" + longestKey + "]"), std::string::npos);
  // Becomes the current machine root, so the import starts from an empty registry.
  testsupport::TempMachineRoot other;
  registry::ImportError error;
  ASSERT_EQ(registry::ImportText(exported, &error), ERROR_SUCCESS) << error.message;
  std::string again;
  ASSERT_EQ(registry::ExportText("HKEY_LOCAL_MACHINE\\Names", &again), ERROR_SUCCESS);
  EXPECT_EQ(again, exported);
}

TEST(Registry, QueryFollowsTheBufferRules) {
  testsupport::TempMachineRoot root;
  Key key("Data");
  ASSERT_EQ(SetString(key, "Str", "hello"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "Num", 0x2A), ERROR_SUCCESS);
  const BYTE bytes[] = {1, 0, 2};
  ASSERT_EQ(RegSetValueExA(key, "Bin", 0, REG_BINARY, bytes, sizeof bytes), ERROR_SUCCESS);
  // Counted without its terminator, a string still reads back with one.
  ASSERT_EQ(RegSetValueExA(key, "Short", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);

  // Without a buffer the call reports type and size alone. A buffer that is too small gives
  // ERROR_MORE_DATA with the size needed: 5 bytes for "hello" yield 6. For a missing value type
  // and size stay as the caller set them, here 0 and 16. "Short" went in as 3 bytes and is 4 long,
  // its terminator included.
  struct Case {
    const char* name;
    bool withBuffer;
    DWORD bufferSize;
    LONG result;
    DWORD type;
    DWORD sizeOut;
  } cases[] = {
      {"Str", false, 0, ERROR_SUCCESS, REG_SZ, 6},     {"str", true, 6, ERROR_SUCCESS, REG_SZ, 6},
      {"Str", true, 5, ERROR_MORE_DATA, REG_SZ, 6},    {"Num", true, 4, ERROR_SUCCESS, REG_DWORD, 4},
      {"Bin", true, 3, ERROR_SUCCESS, REG_BINARY, 3},  {"Short", true, 16, ERROR_SUCCESS, REG_SZ, 4},
      {"None", true, 16, ERROR_FILE_NOT_FOUND, 0, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BYTE buf[16] = {};
    DWORD type = 0;
    DWORD size = c.bufferSize;
    EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, c.withBuffer ? buf : nullptr, &size), c.result);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.sizeOut);
  }
  BYTE buf[4];
  EXPECT_EQ(RegQueryValueExA(key, "Str", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
  const BYTE three[3] = {};
  EXPECT_EQ(RegSetValueExA(key, "Bad", 0, REG_DWORD, three, 3), ERROR_INVALID_PARAMETER);

  // Starts at 9 so that the expected 0 proves the call wrote it. The four values are Str, Num, Bin
  // and Short, the refused "Bad" not among them; the longest name is "Short" with 5 characters,
  // and the largest data is "hello" with its terminator, 6 bytes.
  DWORD subKeys = 9, values = 0, maxName = 0, maxData = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, &maxName,
                             &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 4u);
  EXPECT_EQ(maxName, 5u);
  EXPECT_EQ(maxData, 6u);
}

TEST(Registry, DeleteKeyRefusesSubkeysAndDeleteTreeTakesEverything) {
  testsupport::TempMachineRoot root;
  {
    // Makes all three keys of the path, and the block closes the handle before the deletions
    // start.
    Key leaf("Tree\\Mid\\Leaf");
    SetString(leaf, "v", "x");
  }
  // Run in the listed order: Mid is refused while Leaf is below it, then Leaf is deleted under
  // another spelling and must be gone.
  struct Case {
    const char* what;
    std::function<LONG()> call;
    LONG result;
  } cases[] = {
      {"delete key with subkeys", [] { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Tree\\Mid"); }, ERROR_ACCESS_DENIED},
      {"delete a root", [] { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""); }, ERROR_ACCESS_DENIED},
      {"delete missing key", [] { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Nope"); }, ERROR_FILE_NOT_FOUND},
      {"delete leaf", [] { return RegDeleteKeyA(HKEY_LOCAL_MACHINE, "TREE\\mid\\leaf"); }, ERROR_SUCCESS},
      {"leaf gone", [] { return OpenResult("Tree\\Mid\\Leaf"); }, ERROR_FILE_NOT_FOUND},
      {"tree missing", [] { return RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Nope"); }, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.result) << c.what;

  {
    // Builds Mid's branch again, two keys deep, so that deleting "tree" has to go through several
    // levels and a value.
    Key deep("Tree\\Mid\\Deep\\Deeper");
    SetString(deep, "v", "x");
  }
  ASSERT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "tree"), ERROR_SUCCESS);
  EXPECT_EQ(OpenResult("Tree"), ERROR_FILE_NOT_FOUND);

  // Without a subkey, delete-tree empties the key and keeps it.
  Key kept("Kept");
  SetString(kept, "v", "x");
  Key child("Child", kept);
  ASSERT_EQ(RegDeleteTreeA(kept, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(OpenResult("Kept"), ERROR_SUCCESS);
  EXPECT_TRUE(ValueNames(kept).empty());
  EXPECT_TRUE(SubkeyNames(kept).empty());
}

// "A\A\...\A", levels names deep.
std::string PathOfDepth(size_t levels) {
  // Starts with one name, so the loop adds levels - 1 more: 3 gives "A\A\A".
  std::string path = "A";
  for (size_t i = 1; i < levels; ++i) path += "\\A";
  return path;
}

// The depth is counted from the root key, whatever handle the path starts at. From the key at 500,
// "C" and 11 more names reach 512 and are accepted; "D" and 12 more would reach 513 and are
// refused. The cases after a refusal check that the first name of that path was not made either.
TEST(Registry, KeysLieAtMostFiveHundredTwelveLevelsDeep) {
  testsupport::TempMachineRoot root;
  Key middle(PathOfDepth(500).c_str());
  ASSERT_EQ(middle.status(), ERROR_SUCCESS);
  struct Case {
    const char* what;
    std::function<LONG()> call;
    LONG result;
  } cases[] = {
      {"deepest from the root key", [] { return Key(PathOfDepth(kMaxKeyDepth).c_str()).status(); }, ERROR_SUCCESS},
      {"one deeper", [] { return Key((PathOfDepth(kMaxKeyDepth) + "\\B").c_str()).status(); }, ERROR_INVALID_PARAMETER},
      {"one deeper at once", [] { return Key(("B\\" + PathOfDepth(kMaxKeyDepth)).c_str()).status(); },
       ERROR_INVALID_PARAMETER},
      {"nothing of that path made", [] { return OpenResult("B"); }, ERROR_FILE_NOT_FOUND},
      {"deepest from an open key", [&] { return Key(("C\\" + PathOfDepth(11)).c_str(), middle).status(); },
       ERROR_SUCCESS},
      {"one deeper from an open key", [&] { return Key(("D\\" + PathOfDepth(12)).c_str(), middle).status(); },
       ERROR_INVALID_PARAMETER},
      {"nothing of that one made", [&] { return OpenResult("D", middle); }, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.result) << c.what;
}

// A store may hold a deeper tree (damaged, or made before the limit): it is deleted whole, beyond
// the database's limit on nested cascades, and export refuses it instead of writing what import
// would refuse.
TEST(Registry, ATreeDeeperThanTheLimitIsDeletedWholeAndNotExported) {
  testsupport::TempMachineRoot root;
  Key other("Other");
  // Also makes sure that registry.db exists before AddChain opens it. This value must survive both
  // deletions below.
  ASSERT_EQ(SetString(other, "v", "x"), ERROR_SUCCESS);
  registry_rows::AddChain(root.path(), "Deep", 3000);

  std::string text;
  std::string refused;
  EXPECT_EQ(registry::ExportText("HKEY_LOCAL_MACHINE", &text, true, &refused), ERROR_INVALID_DATA);
  // Named by its path, its middle left out.
  EXPECT_EQ(refused.find("HKEY_LOCAL_MACHINE\\Deep\\k\\k"), 0u) << refused;
  EXPECT_NE(refused.find("...\\k\\k"), std::string::npos) << refused;
  EXPECT_TRUE(refused.ends_with("\\k\\k: key deeper than 512 levels")) << refused;
  // The path down to the first refused key has over 500 names and would take more than 1,000
  // characters, so a short message shows that its middle was cut.
  EXPECT_LT(refused.size(), 200u);

  // Emptied from the middle, then deleted from the top.
  HKEY half = 0;
  std::string halfPath = "Deep";
  // "Deep" and 1499 times "k" lead to level 1500 of 3000. Opening a key that lies so deep works;
  // the limit of 512 applies to creating.
  for (int i = 1; i < 1500; ++i) halfPath += "\\k";
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, halfPath.c_str(), 0, KEY_ALL_ACCESS, &half), ERROR_SUCCESS);
  // Removes the 1500 levels below the open key and keeps the key itself, so the deletion from the
  // top still has 1500 levels to take.
  EXPECT_EQ(RegDeleteTreeA(half, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(half).empty());
  RegCloseKey(half);
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Deep"), ERROR_SUCCESS);
  EXPECT_EQ(OpenResult("Deep"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(registry::ExportText("HKEY_LOCAL_MACHINE", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Other]\n\"v\"=\"x\"\n\n");
}

// Opened first on a full disk, the registry is read and nothing is made beside it; a write says
// why it failed, and once there is room it goes through on the same handle.
TEST(Registry, WithoutRoomBesideItTheRegistryIsReadAndAWriteSaysWhy) {
  testsupport::TempMachineRoot root;
  {
    Key kept("Kept");
    ASSERT_EQ(SetString(kept, "v", "x"), ERROR_SUCCESS);
  }
  {
    testsupport::TempMachineRoot other;  // the registry of root is closed: nothing beside it
    EXPECT_EQ(OpenResult("Kept"), ERROR_FILE_NOT_FOUND);
  }
  // The inner TempMachineRoot had made itself the current root, so the first one is set again
  // before anything is opened.
  machine::SetRoot(root.path());
  HKEY key = 0;
  {
    // Lasts to the end of the block. The key is opened inside it but stays open afterwards, so
    // that the later write can use the handle obtained while there was no room.
    NoRoomForFiles full;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Kept", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    EXPECT_EQ(GetString(key, "v"), "x");
    testing::internal::CaptureStderr();
    EXPECT_EQ(SetString(key, "w", "y"), ERROR_CANTWRITE);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no room to write beside it: File too large"), std::string::npos) << err;
    // A transaction reports the same error through its status as soon as it is made, without a
    // write being tried.
    registry::Transaction placement;
    EXPECT_EQ(placement.status(), ERROR_CANTWRITE);
  }
  // Looked at before the next write, which may make these files once there is room.
  for (const char* beside : {"registry.db-shm", "registry.db-wal"}) EXPECT_FALSE(fs::exists(root.path() / beside)) << beside;
  EXPECT_EQ(SetString(key, "w", "y"), ERROR_SUCCESS);
  EXPECT_EQ(GetString(key, "w"), "y");
  RegCloseKey(key);
}

TEST(Registry, HandlesFailCleanly) {
  testsupport::TempMachineRoot root;
  // Creating the key works with read access; it is writing through the handle that is denied.
  Key readOnly("Ro", HKEY_LOCAL_MACHINE, KEY_READ);
  EXPECT_EQ(SetString(readOnly, "v", "x"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetString(0x12345, "v", "x"), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(0x12345), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);

  // Deleted by another process while open here.
  Key doomed("Doomed\\Inner");
  ASSERT_EQ(SetString(doomed, "v", "x"), ERROR_SUCCESS);
  const auto r = testsupport::RunProgram("tarnreg", {"--root", root.path().string(), "delete", "HKLM\\Doomed"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SetString(doomed, "v", "y"), ERROR_KEY_DELETED);
  EXPECT_EQ(GetString(doomed, "v"), "<missing>");
  EXPECT_EQ(RegDeleteValueA(doomed, "v"), ERROR_KEY_DELETED);
  HKEY sub = 0;
  EXPECT_EQ(RegCreateKeyExA(doomed, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_KEY_DELETED);
  Key recreated("Doomed\\Inner");  // the same name again is another key
  EXPECT_EQ(SetString(doomed, "v", "y"), ERROR_KEY_DELETED);

  // A handle from another machine root is no handle in this one.
  Key old("Old");
  // Making a second root changes the current one, so the handle of "Old" is refused although its
  // Key is still alive.
  testsupport::TempMachineRoot other;
  EXPECT_EQ(SetString(old, "v", "x"), ERROR_INVALID_HANDLE);
}

// Without Commit the end of the block undoes both writes. A Transaction made inside another takes
// part in it, and its own Commit succeeds while the outer one is still open; after the outer
// commit both values are there, in the order they were written.
TEST(Registry, TransactionCommitsAllOrNothing) {
  testsupport::TempMachineRoot root;
  Key key("Placement");
  {
    registry::Transaction t;
    ASSERT_EQ(t.status(), ERROR_SUCCESS);
    SetDword(key, "Top", 1);
    SetDword(key, "Left", 2);
  }  // not committed
  EXPECT_TRUE(ValueNames(key).empty());
  {
    registry::Transaction t;
    SetDword(key, "Top", 1);
    {
      registry::Transaction inner;  // joins the outer one
      SetDword(key, "Left", 2);
      EXPECT_EQ(inner.Commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(t.Commit(), ERROR_SUCCESS);
  }
  EXPECT_EQ(ValueNames(key), (std::vector<std::string>{"Top", "Left"}));
}

TEST(Registry, DatabaseIsPrivateToTheUser) {
  testsupport::TempMachineRoot root;
  Key key("x");
  // The write leaves a log file beside the database as long as the registry is open, so both files
  // can be looked at.
  ASSERT_EQ(SetString(key, "v", "x"), ERROR_SUCCESS);
  for (const char* name : {"registry.db", "registry.db-wal"}) {
    struct stat st {};
    ASSERT_EQ(stat((root.path() / name).c_str(), &st), 0) << name;
    // Masks out the file type and compares the permission bits: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

// A file that cannot be opened yields an empty string, not an error, so callers must check for
// that where it matters.
std::string FileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Another program's SQLite database as its file and its write-ahead log, taken while it is open.
std::pair<std::string, std::string> OtherProgramsDatabase(const fs::path& dir) {
  const fs::path file = dir / "other.db";
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE songs(title); INSERT INTO songs VALUES('a')",
               nullptr, nullptr, nullptr);
  // Both files are read before the close, because SQLite empties the log into the database and
  // removes it when the last connection closes.
  std::pair<std::string, std::string> files{FileBytes(file), FileBytes(dir / "other.db-wal")};
  sqlite3_close(db);
  return files;
}

TEST(Registry, ADatabaseFileThatIsNotARegistryIsAnErrorAndStaysAsItIs) {
  const auto rw = fs::perms::owner_read | fs::perms::owner_write;
  testsupport::TempMachineRoot scratch;
  const auto [otherDb, otherWal] = OtherProgramsDatabase(scratch.path());
  // An empty log would turn the cases that need one into repeats of those without.
  ASSERT_FALSE(otherWal.empty());
  // Each case is a registry.db put in place before the registry is first opened. An empty file
  // counts as damaged, although SQLite alone would take it as a new database. In the half database
  // the zero byte is appended separately, since a literal converted to a string ends at its first
  // zero.
  struct Case {
    const char* what;
    std::string content;
    fs::perms mode;
    LONG error;
    std::string wal = {};  // a write-ahead log beside it
  } cases[] = {
      {"damaged", std::string(8192, 'x'), rw, ERROR_BADDB},
      {"half a database", "SQLite format 3" + std::string(1, '\0') + std::string(200, '\x7f'), rw, ERROR_BADDB},
      {"unreadable", "", fs::perms::none, ERROR_CANTOPEN},
      {"empty", "", rw, ERROR_BADDB},
      {"emptied beside its log", "", rw, ERROR_BADDB, otherWal},
      {"another program's database", otherDb, rw, ERROR_BADDB},
      {"another program's database with its log", otherDb, rw, ERROR_BADDB, otherWal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempMachineRoot root;
    const fs::path db = root.path() / "registry.db";
    const fs::path wal = root.path() / "registry.db-wal";
    std::ofstream(db, std::ios::binary) << c.content;
    if (!c.wal.empty()) std::ofstream(wal, std::ios::binary) << c.wal;
    // Set after writing, since a file without permissions could not be opened to be filled.
    fs::permissions(db, c.mode);
    HKEY key = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              c.error);
    // The later calls use root keys, which need no opening, and must meet the same error as the
    // first. Together the three attempts also test that the message is printed once.
    EXPECT_EQ(SetString(HKEY_LOCAL_MACHINE, "v", "x"), c.error);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, "v"), "<missing>");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(registry::LastErrorDetail().find(db.string()), std::string::npos) << registry::LastErrorDetail();
    // Named on standard error once, whatever the program shows.
    const std::string line = "platform_tests: registry: " + registry::LastErrorDetail();
    EXPECT_EQ(err.find(line), 0u) << err;
    // Searches from position 1, past the copy found at the start, so any second copy is an error.
    EXPECT_EQ(err.find(line, 1), std::string::npos) << err;
    // Gives back read access for the unreadable case; otherwise the comparison could not read the
    // file.
    fs::permissions(db, fs::perms::owner_read);
    EXPECT_TRUE(FileBytes(db) == c.content) << "registry.db changed";
    if (!c.wal.empty()) {
      EXPECT_TRUE(FileBytes(wal) == c.wal) << "registry.db-wal changed";
    }
  }
}

// The log of a registry whose file is gone holds its last writes: no new registry is made over it.
TEST(Registry, AWriteAheadLogWithoutItsDatabaseIsAnErrorAndStaysAsItIs) {
  testsupport::TempMachineRoot scratch;
  const std::string log = OtherProgramsDatabase(scratch.path()).second;
  testsupport::TempMachineRoot root;
  const fs::path wal = root.path() / "registry.db-wal";
  std::ofstream(wal, std::ios::binary) << log;
  testing::internal::CaptureStderr();
  // The write fails and the message names the log. No registry.db may appear, since SQLite could
  // discard or replay a log found beside a new database.
  EXPECT_EQ(SetString(HKEY_LOCAL_MACHINE, "v", "x"), ERROR_BADDB);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(wal.string()), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(root.path() / "registry.db"));
  EXPECT_TRUE(FileBytes(wal) == log) << "registry.db-wal changed";
}

// Each program closes the registry as it ends, so that registry.db alone is the whole registry.
TEST(Registry, RegistryDbIsWholeWhenNoProgramRuns) {
  testsupport::TempMachineRoot root;
  const fs::path file = root.path() / "in.reg";
  // The temporary stream is closed at the end of the statement, so the text is on disk before
  // tarnreg reads it.
  std::ofstream(file) << "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Kept]\n\"v\"=\"x\"\n";
  auto r = testsupport::RunProgram("tarnreg", {"--root", root.path().string(), "import", file.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(root.path() / "registry.db-wal"));
  testsupport::TempMachineRoot copy;
  // Copies the database alone, without any log; the query in the copy must still find the imported
  // value.
  fs::copy_file(root.path() / "registry.db", copy.path() / "registry.db");
  r = testsupport::RunProgram("tarnreg", {"--root", copy.path().string(), "query", "HKLM\\Kept", "v"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "x\n");
}

// A running child whose standard output is read line by line.
class Writer {
 public:
  // Starts registry_test_child with its standard output on a pipe. If the pipe cannot be made,
  // pid_ stays -1 and out_ null, so ReadUntil returns -1 and the destructor has nothing to do.
  Writer(const fs::path& root, const char* key, const char* prefix, int count) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The copy made as descriptor 1 stays open in the child, while both original ends close there
    // on exec because of O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    const std::string path = testsupport::ProgramPath("registry_test_child");
    std::vector<std::string> args{path, "write", root.string(), key, prefix, std::to_string(count)};
    // Holds pointers into `args`, which must therefore stay unchanged until the child is started;
    // the null pointer marks the end of the list.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    // Closes this side's writing end. While it was open, reading would not see the end of the
    // output after the child has gone.
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
  }
  // Kills a child that was not waited for and reaps it, so that a test which stops early leaves no
  // process behind.
  ~Writer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ != nullptr) fclose(out_);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // The number of the last write reported, reading until `until` or the end; -1 when none.
  long ReadUntil(long until) {
    char line[64];
    while (last_ < until && out_ != nullptr && fgets(line, sizeof line, out_) != nullptr) last_ = std::atol(line);
    return last_;
  }
  // Just sends the signal. The child must still be reaped by Wait or the destructor, and lines
  // already in the pipe can still be read.
  void Kill() { kill(pid_, SIGKILL); }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    // Tells the destructor that the child is reaped, as its number may by then belong to another
    // process. A child ended by a signal returns 128 plus the signal's number, so SIGKILL, 9,
    // gives 137.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  long last_ = -1;
};

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  testsupport::TempMachineRoot root;
  {
    Key key("Shared");  // made beforehand, so both writers start on their values at once
  }
  Writer a(root.path(), "Shared", "a", 1000);
  Writer b(root.path(), "Shared", "b", 1000);
  // Numbers start at 0, so 999 is the last of 1000 writes. While a is read, b goes on writing and
  // its lines wait in the pipe.
  EXPECT_EQ(a.ReadUntil(999), 999);
  EXPECT_EQ(b.ReadUntil(999), 999);
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  Key key("Shared");
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // The prefixes keep the names apart, so 1000 from each writer must add up to 2000; a lost write
  // would lower the count.
  EXPECT_EQ(values, 2000u);
  for (const char* prefix : {"a", "b"}) {
    // Steps of 111 take ten samples per writer, from 0 to 999 with both ends included. Each value
    // holds its own number.
    for (DWORD i = 0; i < 1000; i += 111) {
      DWORD v = 0, size = sizeof v;
      const std::string name = prefix + std::to_string(i);
      EXPECT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
                ERROR_SUCCESS);
      EXPECT_EQ(v, i);
    }
  }
}

TEST(Registry, AWriterKilledMidLoopLosesNoCompletedWrite) {
  testsupport::TempMachineRoot root;
  long completed = -1;
  {
    // The count is far more than is needed, so that the child is still writing when the signal
    // comes after some 300 writes.
    Writer w(root.path(), "Killed", "v", 1000000);
    ASSERT_GE(w.ReadUntil(300), 300);
    w.Kill();
    // No number reaches this limit, so reading goes on until the pipe is empty and closed, which
    // the child's death brings about.
    completed = w.ReadUntil(LONG_MAX);  // whatever it reported before it died
    w.Wait();
  }
  HKEY key = 0;
  // Opens without creating: the key must have survived the kill.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Killed", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // Checks up to the last number reported. The child prints after a write has succeeded, so one
  // more value may be stored than was reported, and that is no error.
  for (long i = 0; i <= completed; ++i) {
    DWORD v = 0, size = sizeof v;
    const std::string name = "v" + std::to_string(i);
    ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size),
              ERROR_SUCCESS) << name;
    EXPECT_EQ(v, static_cast<DWORD>(i));
  }
  // The store must also take new writes after a writer died in the middle of its work.
  EXPECT_EQ(SetString(key, "after", "x"), ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace
