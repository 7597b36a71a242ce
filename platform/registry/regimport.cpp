// REGEDIT4 import: the whole text is read first, then applied in one transaction.
#include <optional>
#include <vector>

#include "platform/registry/regfile.h"

namespace registry {
namespace {

struct Operation {
  enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind;
  int line;
  HKEY root;
  std::string subKey;
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

struct ParseError {
  std::string message;
};

// Lines joined where a line ends in '\' (long hex data), each with its first line number.
std::vector<std::pair<int, std::string>> LogicalLines(const std::string& text) {
  std::vector<std::pair<int, std::string>> lines;
  int number = 0;
  bool continued = false;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (continued) {
      const size_t start = line.find_first_not_of(" \t");
      if (start != std::string::npos) lines.back().second += line.substr(start);
    } else {
      lines.emplace_back(number, line);
    }
    std::string& last = lines.back().second;
    continued = !last.empty() && last.back() == '\\';
    if (continued) last.pop_back();
  }
  return lines;
}

// A quoted string at s[*pos] with \\ and \" escapes; *pos ends after the closing quote.
std::optional<std::string> ParseQuoted(const std::string& s, size_t* pos) {
  if (*pos >= s.size() || s[*pos] != '"') return std::nullopt;
  std::string out;
  for (size_t i = *pos + 1; i < s.size(); ++i) {
    if (s[i] == '"') {
      *pos = i + 1;
      return out;
    }
    if (s[i] == '\\' && i + 1 < s.size()) ++i;
    out.push_back(s[i]);
  }
  return std::nullopt;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> ParseHexBytes(const std::string& s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i == s.size()) break;
    if (i + 1 >= s.size() || HexDigit(s[i]) < 0 || HexDigit(s[i + 1]) < 0) return std::nullopt;
    out.push_back(static_cast<char>(HexDigit(s[i]) * 16 + HexDigit(s[i + 1])));
    i += 2;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && s[i] != ',') return std::nullopt;
    ++i;
  }
  return out;
}

// The data after '=': "text", dword:hhhhhhhh, hex:bytes, hex(type):bytes, or '-' to delete.
void ParseData(const std::string& s, Operation* op) {
  if (s == "-") {
    op->kind = Operation::kDeleteValue;
    return;
  }
  op->kind = Operation::kSetValue;
  if (!s.empty() && s.front() == '"') {
    size_t pos = 0;
    const auto text = ParseQuoted(s, &pos);
    if (!text || pos != s.size()) throw ParseError{"bad string"};
    op->type = REG_SZ;
    op->data = *text + std::string(1, '\0');
    return;
  }
  if (s.rfind("dword:", 0) == 0) {
    const std::string digits = s.substr(6);
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      throw ParseError{"bad dword"};
    }
    const DWORD v = static_cast<DWORD>(std::stoul(digits, nullptr, 16));
    op->type = REG_DWORD;
    op->data.assign(reinterpret_cast<const char*>(&v), sizeof v);
    return;
  }
  size_t colon = s.find(':');
  if (s.rfind("hex:", 0) == 0) {
    op->type = REG_BINARY;
  } else if (s.rfind("hex(", 0) == 0 && colon != std::string::npos && s[colon - 1] == ')') {
    const std::string digits = s.substr(4, colon - 5);
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      throw ParseError{"bad value type"};
    }
    op->type = static_cast<DWORD>(std::stoul(digits, nullptr, 16));
  } else {
    throw ParseError{"unknown data"};
  }
  const auto bytes = ParseHexBytes(s.substr(colon + 1));
  if (!bytes) throw ParseError{"bad hex data"};
  if (op->type == REG_DWORD && bytes->size() != sizeof(DWORD)) throw ParseError{"bad dword"};
  op->data = *bytes;
}

bool Parse(const std::string& text, std::vector<Operation>* ops, ImportError* error) {
  const auto lines = LogicalLines(text);
  std::optional<Operation> key;  // the current "[key]"; values before the first one are errors
  for (const auto& [number, raw] : lines) {
    const std::string line = raw.substr(0, raw.find_last_not_of(" \t") + 1);
    if (line.empty() || line.front() == ';') continue;
    try {
      if (number == 1) {
        if (line != "REGEDIT4") throw ParseError{"not a REGEDIT4 file"};
        continue;
      }
      Operation op{Operation::kCreateKey, number, 0, {}, {}, REG_NONE, {}};
      if (line.front() == '[') {
        if (line.back() != ']') throw ParseError{"bad key line"};
        std::string path = line.substr(1, line.size() - 2);
        const bool remove = !path.empty() && path.front() == '-';
        if (remove) path.erase(0, 1);
        if (!SplitRootPath(path, &op.root, &op.subKey)) throw ParseError{"unknown root key"};
        op.kind = remove ? Operation::kDeleteKey : Operation::kCreateKey;
        ops->push_back(op);
        key = remove ? std::nullopt : std::optional<Operation>(op);
        continue;
      }
      if (!key) throw ParseError{"value outside a key"};
      size_t pos = 0;
      if (line.front() == '@') {
        pos = 1;
      } else {
        const auto name = ParseQuoted(line, &pos);
        if (!name) throw ParseError{"bad value name"};
        op.name = *name;
      }
      if (pos >= line.size() || line[pos] != '=') throw ParseError{"'=' expected"};
      op.root = key->root;
      op.subKey = key->subKey;
      ParseData(line.substr(pos + 1), &op);
      ops->push_back(op);
    } catch (const ParseError& e) {
      *error = {number, e.message};
      return false;
    }
  }
  if (lines.front().second.substr(0, 8) != "REGEDIT4") {
    *error = {1, "not a REGEDIT4 file"};
    return false;
  }
  return true;
}

LONG Apply(const Operation& op) {
  if (op.kind == Operation::kDeleteKey) {
    const LONG r = RegDeleteTreeA(op.root, op.subKey.c_str());
    return r == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : r;
  }
  HKEY key = 0;
  LONG r = RegCreateKeyExA(op.root, op.subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (r != ERROR_SUCCESS) return r;
  if (op.kind == Operation::kSetValue) {
    r = RegSetValueExA(key, op.name.c_str(), 0, op.type, reinterpret_cast<const BYTE*>(op.data.data()),
                       static_cast<DWORD>(op.data.size()));
  } else if (op.kind == Operation::kDeleteValue) {
    r = RegDeleteValueA(key, op.name.c_str());
    if (r == ERROR_FILE_NOT_FOUND) r = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return r;
}

}  // namespace

LONG ImportText(const std::string& text, ImportError* error) {
  *error = {};
  std::vector<Operation> ops;
  if (!Parse(text, &ops, error)) return ERROR_INVALID_PARAMETER;
  Transaction transaction;
  if (transaction.status() != ERROR_SUCCESS) return transaction.status();
  for (const auto& op : ops) {
    if (LONG r = Apply(op); r != ERROR_SUCCESS) {
      *error = {op.line, DescribeError(r)};
      return r;
    }
  }
  return transaction.Commit();
}

}  // namespace registry
