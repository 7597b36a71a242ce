/*
 * Keeps an INI text as a list of lines, each with its own line ending, and edits only the lines
 * concerned, so comments, blank lines and order elsewhere survive. Nothing is indexed: each query
 * scans the lines again, FindSection giving a span of line numbers and FindKey searching inside
 * it. An insertion or erasure shifts the lines after it, so spans found earlier must not be used
 * past that point. When a section name occurs twice, reads and edits use the first one, except
 * that EraseSection removes them all.
 */
#include "platform/profile/inidocument.h"

#include <algorithm>

namespace profile {
namespace {

// The carriage return is included because a last line without a newline may still end in one.
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

// Folds ASCII letters only, so name matching does not depend on the locale.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

bool IsComment(std::string_view trimmed) { return !trimmed.empty() && trimmed.front() == ';'; }

// "[name]" gives name; a header without its closing bracket runs to the end of the line.
std::optional<std::string_view> HeaderName(std::string_view line) {
  const std::string_view t = Trim(line);
  if (t.empty() || t.front() != '[') return std::nullopt;
  // For "[Fonts] x" the bracket is at 6, so 5 characters from position 1 give "Fonts"; text after
  // the bracket is ignored.
  const size_t close = t.find(']');
  return Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

// The first '=' splits the line: "a = b = c" has key "a" and value "b = c". Headers are not ruled
// out here; callers pass lines from inside a section's span.
std::optional<std::string_view> KeyOf(std::string_view line) {
  const std::string_view t = Trim(line);
  const size_t eq = t.find('=');
  if (IsComment(t) || eq == std::string_view::npos) return std::nullopt;
  return Trim(t.substr(0, eq));
}

// Call only where KeyOf found a key: without '=', npos + 1 wraps to 0 and the whole line would
// come back.
std::string_view RawValueOf(std::string_view line) { return Trim(line.substr(line.find('=') + 1)); }

std::string_view Unquoted(std::string_view v) {
  // The size test keeps a single quote character from serving as both ends.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

// "a\r\nb" becomes "a" with "\r\n" and "b" with an empty ending, so Text() gives back exactly the
// bytes read.
IniDocument::IniDocument(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t nl = text.find('\n', pos);
    Line line;
    if (nl == std::string_view::npos) {
      line.text = text.substr(pos);
      pos = text.size();
    } else {
      // The carriage return moves into the ending; nl > pos keeps an empty line from looking at
      // the character before it.
      const bool crlf = nl > pos && text[nl - 1] == '\r';
      line.text = text.substr(pos, nl - pos - (crlf ? 1 : 0));
      line.eol = crlf ? "\r\n" : "\n";
      pos = nl + 1;
    }
    lines_.push_back(std::move(line));
  }
  // Added lines take the ending of the first line, if it has one.
  if (!lines_.empty() && !lines_.front().eol.empty()) eol_ = lines_.front().eol;
}

std::string IniDocument::Text() const {
  std::string out;
  for (const auto& l : lines_) out += l.text + l.eol;
  return out;
}

std::optional<IniDocument::Span> IniDocument::FindSection(std::string_view name, size_t from) const {
  for (size_t i = from; i < lines_.size(); ++i) {
    const auto header = HeaderName(lines_[i].text);
    if (!header || !SameName(*header, name)) continue;
    size_t end = i + 1;
    while (end < lines_.size() && !HeaderName(lines_[end].text)) ++end;
    // The end is exclusive: in the lines "[a]", "x=1", "[b]", section a is {0, 2}.
    return Span{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> IniDocument::FindKey(const Span& span, std::string_view key) const {
  for (size_t i = span.header + 1; i < span.end; ++i) {
    if (const auto k = KeyOf(lines_[i].text); k && SameName(*k, key)) return i;
  }
  return std::nullopt;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& l : lines_) {
    const auto header = HeaderName(l.text);
    if (!header) continue;
    // Repeated sections are listed once, in the spelling met first.
    const bool known = std::any_of(names.begin(), names.end(),
                                   [&](const std::string& n) { return SameName(n, *header); });
    if (!known) names.emplace_back(*header);
  }
  return names;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> keys;
  if (const auto span = FindSection(section)) {
    for (size_t i = span->header + 1; i < span->end; ++i) {
      if (const auto k = KeyOf(lines_[i].text)) keys.emplace_back(*k);
    }
  }
  return keys;
}

// A key with nothing after '=' gives an empty string; a missing key or section gives no value at
// all.
std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const {
  const auto span = FindSection(section);
  if (!span) return std::nullopt;
  const auto at = FindKey(*span, key);
  if (!at) return std::nullopt;
  return std::string(Unquoted(RawValueOf(lines_[*at].text)));
}

std::vector<std::string> IniDocument::SectionLines(std::string_view section) const {
  std::vector<std::string> out;
  const auto span = FindSection(section);
  if (!span) return out;
  for (size_t i = span->header + 1; i < span->end; ++i) {
    const std::string_view t = Trim(lines_[i].text);
    if (t.empty() || IsComment(t)) continue;
    if (const auto k = KeyOf(t)) {
      // Blanks around '=' are dropped but quotes stay, unlike in Value: a = "b" is returned as
      // a="b".
      out.push_back(std::string(*k) + "=" + std::string(RawValueOf(t)));
    } else {
      out.emplace_back(t);
    }
  }
  return out;
}

// The place is just after the last line that is neither blank nor comment, so a new key goes ahead
// of trailing blank lines. With the header at 0, "x=1" at 1 and a blank at 2, it is 2.
size_t IniDocument::InsertionPoint(const Span& span) const {
  size_t at = span.header + 1;
  for (size_t i = span.header + 1; i < span.end; ++i) {
    const std::string_view t = Trim(lines_[i].text);
    if (!t.empty() && !IsComment(t)) at = i + 1;
  }
  return at;
}

void IniDocument::Insert(size_t at, std::vector<std::string> texts) {
  // A last line without a line ending gets one before anything follows it.
  if (at == lines_.size() && !lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = eol_;
  std::vector<Line> added;
  for (auto& t : texts) added.push_back({std::move(t), eol_});
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
}

void IniDocument::AppendSection(std::string_view section, const std::vector<std::string>& lines) {
  std::vector<std::string> texts;
  // An empty line parts the new section from the text before it, unless the document is empty or
  // already ends in a blank line.
  if (!lines_.empty() && !Trim(lines_.back().text).empty()) texts.emplace_back();
  texts.push_back("[" + std::string(section) + "]");
  texts.insert(texts.end(), lines.begin(), lines.end());
  Insert(lines_.size(), std::move(texts));
}

bool IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  const auto span = FindSection(section);
  const std::string wanted = std::string(key) + "=" + std::string(value);
  if (!span) {
    AppendSection(section, {wanted});
    return true;
  }
  const auto at = FindKey(*span, key);
  if (!at) {
    Insert(InsertionPoint(*span), {wanted});
    return true;
  }
  // The key keeps the spelling it has in the file.
  const std::string line = std::string(*KeyOf(lines_[*at].text)) + "=" + std::string(value);
  // False tells the caller that nothing changed. The whole line is compared, so setting "a = 1" to
  // 1 rewrites it as "a=1" and counts as a change.
  if (line == lines_[*at].text) return false;
  lines_[*at].text = line;
  return true;
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  const auto span = FindSection(section);
  const auto at = span ? FindKey(*span, key) : std::nullopt;
  if (!at) return false;
  // Only the first line with this key goes; a later duplicate then becomes the one Value finds.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
  return true;
}

bool IniDocument::EraseSection(std::string_view section) {
  bool changed = false;
  // The search starts over after each erasure because the line numbers have shifted. Comments and
  // blank lines up to the next header go with the section.
  while (const auto span = FindSection(section)) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(span->header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(span->end));
    changed = true;
  }
  return changed;
}

bool IniDocument::ReplaceSection(std::string_view section, const std::vector<std::string>& lines) {
  const auto span = FindSection(section);
  if (!span) {
    AppendSection(section, lines);
    return true;
  }
  // Blank lines that part it from the next section stay.
  size_t end = span->end;
  while (end > span->header + 1 && Trim(lines_[end - 1].text).empty()) --end;
  // The header line stays as spelled in the file, while the section's old comments go with its
  // keys.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(span->header + 1),
               lines_.begin() + static_cast<std::ptrdiff_t>(end));
  Insert(span->header + 1, lines);
  // Reports a change even when the new lines equal the old ones.
  return true;
}

}  // namespace profile
