// REGEDIT4 text into operations. A line is a key line "[path]" or "[-path]", a value line
// "name"=data or @=data, a comment (first non-blank ';' or '#') or blank. Only hex data may go on
// over several lines: a '\' right after the colon or after a comma continues it on the next line
// that is neither blank nor a ';' comment; a '#' line or a lone '\' there breaks the value, and
// the end of the file ends it with the bytes given. Blanks may stand before a line (the header's
// too), around '=' and after "dword:"; a ;comment may follow a complete value.
#include "platform/registry/regparse.h"

#include "platform/registry/names.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace registry::detail {
namespace {

struct ParseError {
  std::string message;
};

struct Line {
  int number;
  std::string text;
};

// A line ends at "\r\n", "\n" or a lone "\r".
std::vector<Line> PhysicalLines(const std::string& text) {
  std::vector<Line> lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') {
      current.push_back(c);
      continue;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    lines.push_back({static_cast<int>(lines.size()) + 1, std::move(current)});
    current.clear();
  }
  lines.push_back({static_cast<int>(lines.size()) + 1, std::move(current)});
  return lines;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reading position in one line.
class Cursor {
 public:
  explicit Cursor(const std::string& s) : s_(&s) {}

  bool AtEnd() const { return pos_ >= s_->size(); }
  bool At(char c) const { return !AtEnd() && (*s_)[pos_] == c; }
  char Next() { return (*s_)[pos_++]; }
  bool Eat(char c) {
    if (!At(c)) return false;
    ++pos_;
    return true;
  }
  bool EatWord(std::string_view word) {
    if (s_->compare(pos_, word.size(), word) != 0) return false;
    pos_ += word.size();
    return true;
  }
  void SkipBlanks() {
    while (At(' ') || At('\t')) ++pos_;
  }
  bool IsBlank() {
    SkipBlanks();
    return AtEnd();
  }
  // Blank or a comment from here on.
  bool RestIsEmpty() {
    SkipBlanks();
    return AtEnd() || At(';');
  }
  bool IsCommentOrBlank() {
    SkipBlanks();
    return AtEnd() || At(';') || At('#');
  }
  std::string Rest() const { return s_->substr(pos_); }

 private:
  const std::string* s_;
  size_t pos_ = 0;
};

// A quoted string; inside it only \\ and \" are escapes.
std::optional<std::string> ReadQuoted(Cursor& c) {
  if (!c.Eat('"')) return std::nullopt;
  std::string out;
  while (!c.AtEnd()) {
    char ch = c.Next();
    if (ch == '"') return out;
    if (ch == '\\') {
      if (c.AtEnd()) return std::nullopt;
      ch = c.Next();
      if (ch != '\\' && ch != '"') return std::nullopt;
    }
    out.push_back(ch);
  }
  return std::nullopt;
}

// One to eight hexadecimal digits.
std::optional<DWORD> ReadHexNumber(Cursor& c) {
  DWORD value = 0;
  int digits = 0;
  while (!c.AtEnd()) {
    Cursor probe = c;
    const int d = HexDigit(probe.Next());
    if (d < 0) break;
    if (++digits > 8) return std::nullopt;
    value = value * 16 + static_cast<DWORD>(d);
    c = probe;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

std::optional<char> ReadByte(Cursor& c) {
  if (c.AtEnd()) return std::nullopt;
  const int hi = HexDigit(c.Next());
  if (hi < 0 || c.AtEnd()) return std::nullopt;
  const int lo = HexDigit(c.Next());
  if (lo < 0) return std::nullopt;
  return static_cast<char>(hi * 16 + lo);
}

void ExpectEnd(Cursor& c, const char* message) {
  if (!c.RestIsEmpty()) throw ParseError{message};
}

class Parser {
 public:
  Parser(const std::string& text, std::vector<RegOperation>* ops)
      : lines_(PhysicalLines(text)), ops_(ops) {}

  int line() const { return number_; }

  void Run() {
    for (index_ = 0; index_ < lines_.size(); ++index_) {
      number_ = lines_[index_].number;
      if (index_ == 0) {
        Header(lines_[0].text);
        continue;
      }
      Cursor c(lines_[index_].text);
      if (c.IsCommentOrBlank()) continue;
      if (c.At('[')) {
        KeyLine(c.Rest());
      } else {
        ValueLine(c);
      }
    }
  }

 private:
  static void Header(const std::string& text) {
    Cursor c(text);
    c.SkipBlanks();
    if (!c.EatWord("REGEDIT4") || !c.IsBlank()) throw ParseError{"not a REGEDIT4 file"};
  }

  void KeyLine(std::string text) {
    text.erase(text.find_last_not_of(" \t") + 1);
    if (text.size() < 2 || text.back() != ']') throw ParseError{"bad key line"};
    std::string path = text.substr(1, text.size() - 2);
    const bool remove = !path.empty() && path.front() == '-';
    if (remove) path.erase(0, 1);
    while (!path.empty() && path.back() == '\\') path.pop_back();  // "[A\B\\]" is "[A\B]"
    RegOperation op;
    op.line = number_;
    if (!SplitRootPath(path, &op.root, &op.subKey)) throw ParseError{"unknown root key"};
    if (!remove) CheckNewKey(op.subKey);
    op.kind = remove ? RegOperation::kDeleteKey : RegOperation::kCreateKey;
    ops_->push_back(op);
    key_ = remove ? std::nullopt : std::optional<RegOperation>(op);
  }

  // Each name of the path must be one the registry takes, and the key no deeper than it allows.
  static void CheckNewKey(const std::string& subKey) {
    if (subKey.empty()) return;
    size_t depth = 0;
    for (size_t start = 0; start <= subKey.size(); ++depth) {
      const size_t end = std::min(subKey.find('\\', start), subKey.size());
      if (const char* fault = KeyNameFault(std::string_view(subKey).substr(start, end - start))) {
        throw ParseError{fault};
      }
      start = end + 1;
    }
    if (depth > kMaxKeyDepth) throw ParseError{"key deeper than 512 levels"};
  }

  void ValueLine(Cursor& c) {
    if (!key_) throw ParseError{"value outside a key"};
    RegOperation op = *key_;
    op.line = number_;
    if (!c.Eat('@')) {
      const auto name = ReadQuoted(c);
      if (!name) throw ParseError{"bad value name"};
      if (const char* fault = ValueNameFault(*name)) throw ParseError{fault};
      op.name = *name;
    }
    c.SkipBlanks();
    if (!c.Eat('=')) throw ParseError{"'=' expected"};
    c.SkipBlanks();
    Data(c, &op);
    ops_->push_back(op);
  }

  // The data after '=': "text", dword:hhhhhhhh, hex:bytes, hex(type):bytes, or '-' to delete.
  void Data(Cursor& c, RegOperation* op) {
    if (c.Eat('-')) {
      ExpectEnd(c, "bad data");
      op->kind = RegOperation::kDeleteValue;
      return;
    }
    op->kind = RegOperation::kSetValue;
    if (c.At('"')) {
      const auto text = ReadQuoted(c);
      if (!text) throw ParseError{"bad string"};
      ExpectEnd(c, "bad string");
      op->type = REG_SZ;
      op->data = *text + std::string(1, '\0');
      return;
    }
    if (c.EatWord("dword:")) {
      c.SkipBlanks();
      const auto v = ReadHexNumber(c);
      if (!v) throw ParseError{"bad dword"};
      ExpectEnd(c, "bad dword");
      op->type = REG_DWORD;
      op->data.assign(reinterpret_cast<const char*>(&*v), sizeof(DWORD));
      return;
    }
    if (c.EatWord("hex:")) {
      op->type = REG_BINARY;
    } else if (c.EatWord("hex(")) {
      const auto type = ReadHexNumber(c);
      if (!type || !c.EatWord("):")) throw ParseError{"bad value type"};
      op->type = *type;
    } else {
      throw ParseError{"unknown data"};
    }
    op->data = HexBytes(c);
    // The platform keeps a REG_DWORD of four bytes or none.
    if (op->type == REG_DWORD && !op->data.empty() && op->data.size() != sizeof(DWORD)) {
      throw ParseError{"bad dword"};
    }
  }

  // Bytes "hh,hh,..."; a '\' where a byte may start goes on in the next line with data.
  std::string HexBytes(Cursor& c) {
    std::string out;
    while (true) {
      c.SkipBlanks();
      if (c.Eat('\\')) {
        ExpectEnd(c, "bad hex data");
        if (!NextDataLine(&c)) return out;
        continue;
      }
      if (c.RestIsEmpty()) return out;
      const auto byte = ReadByte(c);
      if (!byte) throw ParseError{"bad hex data"};
      out.push_back(*byte);
      c.SkipBlanks();
      if (!c.Eat(',')) {
        ExpectEnd(c, "bad hex data");
        return out;
      }
    }
  }

  // Moves to the next line that is neither blank nor a ';' comment; false at the end of the file.
  bool NextDataLine(Cursor* c) {
    while (++index_ < lines_.size()) {
      number_ = lines_[index_].number;
      *c = Cursor(lines_[index_].text);
      c->SkipBlanks();
      if (c->At('#')) throw ParseError{"'#' line inside continued hex data"};
      if (c->At('\\')) throw ParseError{"'\\' line inside continued hex data"};
      if (!c->RestIsEmpty()) return true;
    }
    return false;
  }

  std::vector<Line> lines_;
  std::vector<RegOperation>* ops_;
  size_t index_ = 0;
  int number_ = 0;
  std::optional<RegOperation> key_;  // the current "[key]"; values before the first one are errors
};

}  // namespace

bool ParseRegText(const std::string& text, std::vector<RegOperation>* ops, ImportError* error) {
  Parser parser(text, ops);
  try {
    parser.Run();
  } catch (const ParseError& e) {
    *error = {parser.line(), e.message};
    return false;
  }
  return true;
}

}  // namespace registry::detail
