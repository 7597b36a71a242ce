// REGEDIT4 import and export: what a file may hold, kind by kind, and the round trip of every type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/regfile.h"
#include "platform/registry/registry.h"
#include "registry_rows.h"
#include "testsupport/temp_root.h"

namespace {

const std::string kHead = "REGEDIT4\n[HKEY_LOCAL_MACHINE\\T]\n";

// One file to import and its expected outcome. The line decides which half counts: with 0 the
// import must succeed and `exported` is compared, otherwise the message must match and `exported`
// is ignored. A case that stops after its export text leaves the line at 0 and the message empty,
// so it expects success.
struct Case {
  const char* what;
  std::string text;
  std::string exported;  // HKEY_LOCAL_MACHINE\T's block as exported; empty when refused
  int line = 0;          // of the error, 0 when the file is taken
  std::string message = {};
};

// What a key T holding `lines` exports as.
std::string Block(const std::string& lines) {
  // The export puts a blank line after the header and another after the key's values, so `lines`
  // must bring the line feed of its own last value. The "\n" added here is the blank line that
  // closes the block.
  return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\T]\n" + lines + "\n";
}

// Imports each case into a machine of its own and compares the export of HKEY_LOCAL_MACHINE.
void Check(const std::vector<Case>& cases) {
  // A failed ASSERT in the loop returns from the whole function and so drops the cases after it,
  // while a failed EXPECT lets the loop go on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew in each pass, so that no key of one case can show up in the export of the next.
    testsupport::TempMachineRoot root;
    registry::ImportError error;
    const LONG r = registry::ImportText(c.text, &error);
    EXPECT_EQ(r == ERROR_SUCCESS, c.line == 0) << error.line << ": " << error.message;
    // Compared on success too, where the line must be 0 and the message empty.
    EXPECT_EQ(error.line, c.line) << error.message;
    EXPECT_EQ(error.message, c.message);
    std::string exported;
    ASSERT_EQ(registry::ExportText("HKEY_LOCAL_MACHINE", &exported), ERROR_SUCCESS);
    EXPECT_EQ(exported, c.line == 0 ? c.exported : "REGEDIT4\n\n");  // a refused file changes nothing
  }
}

// The number in parentheses is hexadecimal both ways: hex(b) is type 11, hex(11) is type 17.
// Digits are taken in either case and written in lower case, so FFFFFFFF comes back as ffffffff.
// Eight digits fill a DWORD; the nine of 100000000 get the line refused instead of being cut down
// to a smaller type.
TEST(RegFile, ExportWritesTheTypeNumberInHex) {
  Check({
      {"type 11", kHead + "\"q\"=hex(b):01,00,00,00,00,00,00,00\n", Block("\"q\"=hex(b):01,00,00,00,00,00,00,00\n")},
      {"type 0x11", kHead + "\"q\"=hex(11):01\n", Block("\"q\"=hex(11):01\n")},
      {"highest type", kHead + "\"q\"=hex(FFFFFFFF):\n", Block("\"q\"=hex(ffffffff):\n")},
      {"type too long", kHead + "\"q\"=hex(100000000):01\n", "", 3, "bad value type"},
  });
}

TEST(RegFile, ABackslashContinuesOnlyHexData) {
  Check({
      {"dword", kHead + "\"d\"=dword:1234\\\n5678\n", "", 3, "bad dword"},
      {"string", kHead + "\"s\"=\"ab\\\ncd\"\n", "", 3, "bad string"},
      {"value name", kHead + "\"na\\\nme\"=\"x\"\n", "", 3, "bad value name"},
      {"key line", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\\nT]\n", "", 2, "bad key line"},
      {"comment", kHead + "; a comment \\\n\"v\"=\"x\"\n", Block("\"v\"=\"x\"\n")},
      {"hex after a comma", kHead + "\"b\"=hex:01,\\\n02\n", Block("\"b\"=hex:01,02\n")},
      {"hex after a byte", kHead + "\"b\"=hex:01,02\\\n03\n", "", 3, "bad hex data"},
  });
}

TEST(RegFile, ABackslashRightAfterTheColonStartsTheDataOnTheNextLine) {
  Check({
      {"expandable string", kHead + "\"v\"=hex(2):\\\n  25,48,4f,4d,45,25,00\n", Block("\"v\"=hex(2):25,48,4f,4d,45,25,00\n")},
      {"blanks, a comment and a blank line", kHead + "\"b\"=hex: \\ ; why\n\n01,\\\n02\n", Block("\"b\"=hex:01,02\n")},
      {"a value line where bytes go on", kHead + "\"b\"=hex:\\\n\"w\"=\"x\"\n", "", 4, "bad hex data"},
  });
}

// The end of the file closes the value, and the rules of its type then apply as if no backslash
// had been there. So 61 under type 2 or 7 gains its 00, the four bytes 2a,00,00,00 read as the
// little-endian dword 0000002a, and the single byte of type 0 stays as given.
TEST(RegFile, AContinuationAtTheEndOfTheFileEndsTheValueWithTheBytesGiven) {
  Check({
      {"binary on the last line", kHead + "\"v\"=hex:11,22,33,44,55,\\", Block("\"v\"=hex:11,22,33,44,55\n")},
      {"binary and a line end", kHead + "\"v\"=hex:11,22,33,44,55,\\\r\n", Block("\"v\"=hex:11,22,33,44,55\n")},
      {"after blank and comment lines", kHead + "\"b\"=hex:01,\\\n\n; only a comment\n", Block("\"b\"=hex:01\n")},
      {"expandable string", kHead + "\"x\"=hex(2):61,\\\n", Block("\"x\"=hex(2):61,00\n")},
      {"string list", kHead + "\"m\"=hex(7):61,\\\n", Block("\"m\"=hex(7):61,00\n")},
      {"dword", kHead + "\"d\"=hex(4):2a,00,00,\\\n00,\\\n", Block("\"d\"=dword:0000002a\n")},
      {"type 0", kHead + "\"n\"=hex(0):01,\\", Block("\"n\"=hex(0):01\n")},
      {"right after the colon", kHead + "\"b\"=hex:\\\n", Block("\"b\"=hex:\n")},
  });
}

TEST(RegFile, AHashLineOrALoneBackslashBreaksAContinuedValue) {
  const std::string broken = "continued hex data";
  Check({
      {"hash line before a good value",
       kHead + "\"a\"=hex(2):4c,69,6e,65,20,\\\n#comment\n\"b\"=\"Test value\"\n", "", 4,
       "'#' line inside " + broken},
      {"indented hash line between bytes", kHead + "\"b\"=hex:01,\\\n\n \t# note\n02\n", "", 5, "'#' line inside " + broken},
      {"lone backslash between bytes", kHead + "\"b\"=hex:01,\\\n\\\n02\n", "", 4, "'\\' line inside " + broken},
      {"indented lone backslash", kHead + "\"b\"=hex:01,\\\n \t\\\n02\n", "", 4, "'\\' line inside " + broken},
      {"lone backslash after the colon", kHead + "\"b\"=hex:\\\n\\\n01\n", "", 4, "'\\' line inside " + broken},
      {"lone backslash on the last line", kHead + "\"b\"=hex:01,\\\n\\", "", 4, "'\\' line inside " + broken},
  });
}

// Blanks around the word are skipped, but the word itself must match and stand alone on its line.
// The export does not keep the blanks: each accepted form yields the same plain header.
TEST(RegFile, BlanksMayStandBeforeTheHeader) {
  Check({
      {"spaces", "  REGEDIT4\n[HKEY_LOCAL_MACHINE\\T]\n\"v\"=\"x\"\n", Block("\"v\"=\"x\"\n")},
      {"a tab", "\tREGEDIT4\r\n[HKEY_LOCAL_MACHINE\\T]\r\n\"v\"=\"x\"\r\n", Block("\"v\"=\"x\"\n")},
      {"blanks on both sides", " \t REGEDIT4 \t\n[HKEY_LOCAL_MACHINE\\T]\n\"v\"=\"x\"\n", Block("\"v\"=\"x\"\n")},
      {"another word", "  REGEDIT5\n[HKEY_LOCAL_MACHINE\\T]\n", "", 1, "not a REGEDIT4 file"},
      {"text after the word", "  REGEDIT4x\n[HKEY_LOCAL_MACHINE\\T]\n", "", 1, "not a REGEDIT4 file"},
  });
}

// Between the pieces of a value, blank lines and ';' lines are passed over, and a comment may also
// follow the backslash or the last byte. The pieces are joined before the type's rule is applied,
// so 61, 62 and 63 on three lines get one closing 00, not one each. A key line cannot cut the
// value short; it is refused as bad hex data.
TEST(RegFile, ContinuedHexDataPassesOverBlanksAndComments) {
  Check({
      {"blank and comment lines", kHead + "\"b\"=hex:01,\\\n\n  ; note\n\t;\n  02\n", Block("\"b\"=hex:01,02\n")},
      {"comment after the backslash", kHead + "\"b\"=hex:01,\\ ; why\n02\n", Block("\"b\"=hex:01,02\n")},
      {"comment ending the bytes", kHead + "\"b\"=hex:01,\\\n02,03 ; end\n", Block("\"b\"=hex:01,02,03\n")},
      {"blanks around the backslash", kHead + "\"b\"=hex:01 , \t\\ \t\n  02\n", Block("\"b\"=hex:01,02\n")},
      {"three lines", kHead + "\"b\"=hex(2):61,\\\n62,\\\n63\n", Block("\"b\"=hex(2):61,62,63,00\n")},
      {"a key line where bytes go on", kHead + "\"b\"=hex:01,\\\n[HKEY_LOCAL_MACHINE\\U]\n", "", 4, "bad hex data"},
  });
}

// A ';' inside quotes is data, as in "x;y", and outside them starts a comment even right after a
// dword. A deletion works on what the same file set earlier: "w" is given and then removed, so the
// export lacks it. Other text after a complete value is refused, and each kind of data has its own
// message.
TEST(RegFile, CommentsAndBlanksWhereTheyMayStand) {
  Check({
      {"comment lines", "REGEDIT4\n# hash\n  ; semicolon\n\t# indented\n[HKEY_LOCAL_MACHINE\\T]\n\"v\"=\"x\"\n",
       Block("\"v\"=\"x\"\n")},
      {"indented lines", "REGEDIT4\n  [HKEY_LOCAL_MACHINE\\T]\n\t\"v\"=\"x\"\n  @=\"d\"\n",
       Block("\"v\"=\"x\"\n@=\"d\"\n")},
      {"blanks around =", kHead + "\"v\" \t=  \"x\"\n@ = \"d\"\n", Block("\"v\"=\"x\"\n@=\"d\"\n")},
      {"blank after dword:", kHead + "\"d\"=dword: 2a\n", Block("\"d\"=dword:0000002a\n")},
      {"blank before -", kHead + "\"v\"=\"x\"\n\"w\"=\"y\"\n\"v\"= -\n", Block("\"w\"=\"y\"\n")},
      {"comments after values",
       kHead + "\"v\"=\"x;y\" ; c\n\"d\"=dword:2a;c\n\"b\"=hex:01 ;c\n@=\"d\"\t; c\n\"w\"=\"1\"\n\"w\"=- ; gone\n",
       Block("\"v\"=\"x;y\"\n\"d\"=dword:0000002a\n\"b\"=hex:01\n@=\"d\"\n")},
      {"text after a string", kHead + "\"v\"=\"x\" junk\n", "", 3, "bad string"},
      {"text after a dword", kHead + "\"d\"=dword:2a 2b\n", "", 3, "bad dword"},
      {"text after a deletion", kHead + "\"v\"=- x\n", "", 3, "bad data"},
      {"blank inside a dword", kHead + "\"d\"=dword :2a\n", "", 3, "unknown data"},
  });
}

// The literals are escaped twice, once for C++ and once for the file: the first case's name is n\"
// and its data a\b"c. A backslash before any other character is an error rather than a plain
// backslash, so "a\0" does not become a zero byte. In the last case the escaped quote leaves the
// string without an end.
TEST(RegFile, OnlyBackslashAndQuoteAreEscapes) {
  Check({
      {"both escapes", kHead + "\"n\\\\\\\"\"=\"a\\\\b\\\"c\"\n", Block("\"n\\\\\\\"\"=\"a\\\\b\\\"c\"\n")},
      {"\\0 in data", kHead + "\"v\"=\"a\\0\"\n", "", 3, "bad string"},
      {"\\n in data", kHead + "\"v\"=\"a\\n\"\n", "", 3, "bad string"},
      {"\\t in a name", kHead + "\"a\\tb\"=\"x\"\n", "", 3, "bad value name"},
      {"escaped closing quote", kHead + "\"v\"=\"a\\\"\n", "", 3, "bad string"},
  });
}

// A missing 00 is added, after which type 1 can be exported in quotes: 61,62 becomes "ab". Data of
// no bytes at all gets nothing added and keeps its hex form, even for type 1.
TEST(RegFile, StringDataGetsTheTerminatorsItsTypeNeeds) {
  Check({
      {"string without its 00", kHead + "\"s\"=hex(1):61,62\n", Block("\"s\"=\"ab\"\n")},
      {"expandable without its 00", kHead + "\"x\"=hex(2):61\n", Block("\"x\"=hex(2):61,00\n")},
      {"empty string", kHead + "\"s\"=hex(1):\n", Block("\"s\"=hex(1):\n")},
      {"empty expandable", kHead + "\"x\"=hex(2):\n", Block("\"x\"=hex(2):\n")},
  });
}

// A list's last string gets the zero it lacks; the empty string closing the list is kept only
// where the file gives it.
TEST(RegFile, AStringListGetsOneTerminatorUnlessTheFileGivesBoth) {
  // One 00 is added where the last byte is not zero: 61,00,62 becomes 61,00,62,00. Data already
  // ending in 00 or 00,00 is left alone, and so is an empty list. A trailing comma without a
  // backslash adds no byte.
  Check({
      {"bytes only", kHead + "\"m\"=hex(7):4c,69,6e,65\n", Block("\"m\"=hex(7):4c,69,6e,65,00\n")},
      {"a trailing comma", kHead + "\"m\"=hex(7):4c,69,6e,65,\n", Block("\"m\"=hex(7):4c,69,6e,65,00\n")},
      {"one 00", kHead + "\"m\"=hex(7):4c,69,6e,65,00\n", Block("\"m\"=hex(7):4c,69,6e,65,00\n")},
      {"both 00", kHead + "\"m\"=hex(7):4c,69,6e,65,00,00\n", Block("\"m\"=hex(7):4c,69,6e,65,00,00\n")},
      {"two strings", kHead + "\"m\"=hex(7):61,00,62\n", Block("\"m\"=hex(7):61,00,62,00\n")},
      {"empty list", kHead + "\"m\"=hex(7):\n", Block("\"m\"=hex(7):\n")},
  });
}

// LF, CR LF and a lone CR each end a line, also after a continuation, and the export writes LF. A
// dword holds four bytes or none; two are refused. Separators at the end of a path are dropped, in
// a deletion as well, but an empty name between two others is an error.
TEST(RegFile, LineEndsAndEdgeForms) {
  Check({
      {"lone CR", "REGEDIT4\r[HKEY_LOCAL_MACHINE\\T]\r\"v\"=\"x\"\r\"b\"=hex:01,\\\r02\r", Block("\"v\"=\"x\"\n\"b\"=hex:01,02\n")},
      {"CR LF", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\T]\r\n\"v\"=\"x\"\r\n", Block("\"v\"=\"x\"\n")},
      {"empty dword", kHead + "\"d\"=hex(4):\n", Block("\"d\"=hex(4):\n")},
      {"dword of two bytes", kHead + "\"d\"=hex(4):01,02\n", "", 3, "bad dword"},
      {"path ending in separators", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\T\\\\\\]\n\"v\"=\"x\"\n", Block("\"v\"=\"x\"\n")},
      {"deletion ending in separators", kHead + "\"v\"=\"x\"\n[-HKEY_LOCAL_MACHINE\\T\\\\]\n", "REGEDIT4\n\n"},
      {"empty name inside a path", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\T\\\\U]\n", "", 2, "empty key name"},
  });
}

// "[HKEY_LOCAL_MACHINE\A\A...]" with the given number of names below the root key.
std::string KeyLineOfDepth(size_t levels) {
  std::string line = "[HKEY_LOCAL_MACHINE";
  // Two levels give "[HKEY_LOCAL_MACHINE\A\A]" and 0 the root key alone.
  for (size_t i = 0; i < levels; ++i) line += "\\A";
  return line + "]\n";
}

TEST(RegFile, AKeyDeeperThanTheLimitIsRefusedAtItsLine) {
  std::string deepest;  // the export of the deepest key a file may make: every key on its way
  // Starts at 1 because a root key without values gets no block of its own. Each key on the way
  // down is exported with its line and a blank one.
  for (size_t i = 1; i <= kMaxKeyDepth; ++i) deepest += KeyLineOfDepth(i) + "\n";
  // Depth counts the names below the root key. The limit holds for making keys: deleting one
  // beyond it is accepted and changes nothing. There substr(1) drops the "[" of the built line so
  // that "[-" can take its place.
  Check({
      {"deepest", "REGEDIT4\n" + KeyLineOfDepth(kMaxKeyDepth), "REGEDIT4\n\n" + deepest},
      {"one deeper", kHead + KeyLineOfDepth(kMaxKeyDepth + 1), "", 3, "key deeper than 512 levels"},
      {"far deeper", "REGEDIT4\n" + KeyLineOfDepth(100000) + "\"v\"=\"x\"\n", "", 2, "key deeper than 512 levels"},
      {"deleting one deeper", "REGEDIT4\n[-" + KeyLineOfDepth(kMaxKeyDepth + 1).substr(1), "REGEDIT4\n\n"},
  });
}

// Names a store may hold only when damaged, or written by a version that took them: export refuses
// them, naming them, so that what it writes always imports again.
TEST(RegFile, ExportRefusesANameImportWouldRefuse) {
  // Finds the id of T as a child of row 1, the row of HKEY_LOCAL_MACHINE.
  const std::string t = "(SELECT id FROM keys WHERE parent = 1 AND name = 'T')";
  // The name is passed as an SQL expression, not as text to be quoted, so a case can compute it:
  // hex(zeroblob(300)) is 600 zeros, and replacing each pair by 'k' makes 300 characters.
  const auto key = [&](const std::string& name) { return "INSERT INTO keys(parent, name) VALUES(" + t + ", " + name + ")"; };
  const auto value = [&](const std::string& name) {
    return "INSERT INTO vals(key, name, type, data) VALUES(" + t + ", " + name + ", 1, x'00')";
  };
  const std::string keyPath = "HKEY_LOCAL_MACHINE\\T";
  // Long text in the refusal keeps 60 characters at each end. For the key it is the whole path
  // that is cut: "HKEY_LOCAL_MACHINE\T\" takes 21 characters, leaving 39 of the name before the
  // dots. A value name is cut by itself, after its full key path.
  struct Refusal {
    const char* what;
    std::string sql;
    std::string refused;
  } cases[] = {
      {"300-character key name", key("replace(hex(zeroblob(300)), '00', 'k')"),
       keyPath + "\\" + std::string(39, 'k') + "..." + std::string(60, 'k') + ": key name longer than 255 characters"},
      {"20,000-character value name", value("replace(hex(zeroblob(20000)), '00', 'v')"),
       keyPath + " \"" + std::string(60, 'v') + "..." + std::string(60, 'v') + "\": value name longer than 16383 characters"},
      {"key name with a line break", key("'a' || char(10) || 'b'"), keyPath + "\\a\\nb: key name with a line break"},
      {"value name with a line break", value("'a' || char(13)"), keyPath + " \"a\\r\": value name with a line break"},
      {"empty key name", key("''"), keyPath + "\\: empty key name"},
      {"key name with a backslash", key("'a\\b'"), keyPath + "\\a\\b: key name with a '\\'"},
      {"key name with a zero byte", key("CAST(x'610062' AS TEXT)"), keyPath + "\\a\\0b: key name with a zero byte"},
      {"value name with a zero byte", value("CAST(x'610062' AS TEXT)"), keyPath + " \"a\\0b\": value name with a zero byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempMachineRoot root;
    registry::ImportError error;
    // The import makes registry.db, which Run needs to find. The second key lies under another
    // root key, to show below that a bad name in one does not stop the export of the other.
    ASSERT_EQ(registry::ImportText("REGEDIT4\n[HKEY_LOCAL_MACHINE\\T]\n[HKEY_CURRENT_USER\\U]\n", &error), ERROR_SUCCESS);
    registry_rows::Run(root.path(), c.sql);
    for (const std::string path : {"", "HKEY_LOCAL_MACHINE\\T"}) {
      std::string text;
      std::string refused;
      EXPECT_EQ(registry::ExportText(path, &text, true, &refused), ERROR_INVALID_DATA) << path;
      EXPECT_EQ(refused, c.refused) << path;
    }
    std::string text;
    EXPECT_EQ(registry::ExportText("HKEY_CURRENT_USER", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, "REGEDIT4\n\n[HKEY_CURRENT_USER\\U]\n\n");
  }
}

// Data of every kind the store takes, under the given type.
std::vector<std::string> DataFor(DWORD type) {
  // The length is given because the constructor would otherwise stop at the first zero byte and
  // store just "a".
  std::vector<std::string> data{"", std::string("a\0b\0\0", 5), "\x7f\x80\xff", "text\r\nline"};
  if (type != REG_DWORD) return data;
  // A dword takes four bytes or none. These four read as 0x8000002a, so the top bit is set.
  return {"", std::string("\x2a\0\0\x80", 4)};
}

// The first root stores the values, lists them and exports them; the second imports that text, is
// compared with the list and exports again. Equal texts at the end show that the order of the
// values survives too.
TEST(RegFile, EveryTypeAndItsDataComeBackFromExport) {
  std::vector<DWORD> types;
  for (DWORD t = 0; t <= 0x110; ++t) types.push_back(t);
  // Covers the numbers around each power of two, where a digit or sign could get lost: bit 9 gives
  // 0x1ff, 0x200 and 0x201, bit 31 ends at 0x80000001. The highest DWORD lies beyond that and is
  // added separately.
  for (int bit = 9; bit < 32; ++bit) types.insert(types.end(), {(1u << bit) - 1, 1u << bit, (1u << bit) + 1});
  types.push_back(0xffffffffu);

  std::string exported;
  std::vector<std::pair<std::string, std::pair<DWORD, std::string>>> stored;
  {
    testsupport::TempMachineRoot first;
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "T", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    registry::Transaction writes;  // one commit for them all
    for (DWORD type : types) {
      int n = 0;
      for (const auto& data : DataFor(type)) {
        // Type and data index together make the name unique, as in "v4.1"; a repeated name would
        // overwrite an earlier value.
        const std::string name = "v" + std::to_string(type) + "." + std::to_string(n++);
        ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS) << name;
      }
    }
    ASSERT_EQ(writes.Commit(), ERROR_SUCCESS);
    // What the store holds is what must come back.
    for (DWORD i = 0;; ++i) {
      // Read back instead of kept from the writes, because the store may add a terminator to
      // string data. Both sizes are set again in each pass, since the call replaces them with the
      // lengths it found.
      char name[64];
      DWORD nameSize = sizeof name, type = 0, size = 64;
      std::string data(size, '\0');
      const LONG r = RegEnumValueA(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
      if (r == ERROR_NO_MORE_ITEMS) break;
      ASSERT_EQ(r, ERROR_SUCCESS);
      stored.push_back({name, {type, data.substr(0, size)}});
    }
    RegCloseKey(key);
    ASSERT_EQ(registry::ExportText("HKEY_LOCAL_MACHINE\\T", &exported), ERROR_SUCCESS);
  }
  testsupport::TempMachineRoot second;
  registry::ImportError error;
  ASSERT_EQ(registry::ImportText(exported, &error), ERROR_SUCCESS) << error.line << ": " << error.message;
  HKEY key = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "T", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const auto& [name, value] : stored) {
    DWORD type = 0, size = 64;
    std::string data(size, '\0');
    ASSERT_EQ(RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size),
              ERROR_SUCCESS) << name;
    EXPECT_EQ(type, value.first) << name;
    EXPECT_EQ(data.substr(0, size), value.second) << name;
  }
  RegCloseKey(key);
  std::string again;
  ASSERT_EQ(registry::ExportText("HKEY_LOCAL_MACHINE\\T", &again), ERROR_SUCCESS);
  EXPECT_EQ(again, exported);
}

}  // namespace
