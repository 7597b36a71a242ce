// A profile file as its lines, edited in place so that every line an edit does not touch stays
// byte for byte as it was (comments, blank lines, lines without '=', line endings, order).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace profile {

class IniDocument {
 public:
  explicit IniDocument(std::string_view text = {});
  std::string Text() const;

  // Reads look at the first section of a name; names compare without regard to case.
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;
  // The value trimmed, without matching double quotes around it.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // "key=value" for each key and the bare text of each line without '=' (no comments or blanks).
  std::vector<std::string> SectionLines(std::string_view section) const;

  // Edits return whether anything changed.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes every section of the name, header and lines.
  bool EraseSection(std::string_view section);
  bool ReplaceSection(std::string_view section, const std::vector<std::string>& lines);

 private:
  struct Line {
    std::string text;  // without its line ending
    std::string eol;   // "\n", "\r\n" or "" for a last line without one
  };
  // Header at `header`, its lines from header + 1 up to `end` (the next header or the end).
  struct Span {
    size_t header;
    size_t end;
  };

  std::optional<Span> FindSection(std::string_view name, size_t from = 0) const;
  std::optional<size_t> FindKey(const Span& span, std::string_view key) const;
  // Where a new line of the section goes: after its last line that is neither blank nor comment.
  size_t InsertionPoint(const Span& span) const;
  void Insert(size_t at, std::vector<std::string> texts);
  void AppendSection(std::string_view section, const std::vector<std::string>& lines);

  std::vector<Line> lines_;
  std::string eol_ = "\n";  // for new lines: the file's own line ending
};

}  // namespace profile
