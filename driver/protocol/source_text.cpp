/*
 * Turns the words of a source description into a SourceSpec and back into text. ParseSource takes
 * words already split, picks the kind from the first one and checks the rest with ParseFloat or
 * SetPath; a refused source leaves its reason in error, which may be null. AnchorSourcePath then
 * reworks a file path through the same length check. FormatSource writes the form that ParseSource
 * reads.
 */
#include "driver/protocol/source_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace tarn::proto {

bool ParseInt(const std::string& text, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an old error would make a good number
  // fail.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != 0) return false;
  out = v;
  return true;
}

bool ParseFloat(const std::string& text, float& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  // The end checks refuse text such as "3dB"; isfinite refuses "inf", "nan" and values too large
  // for a float.
  if (end == text.c_str() || *end != 0 || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

bool SetPath(SourceSpec& spec, const std::string& path, std::string* error) {
  // With >= one byte stays free for the terminating zero, which the copy below includes.
  if (path.size() >= sizeof spec.path) return Fail(error, "file path is too long");
  std::memcpy(spec.path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

bool ParseSource(const std::vector<std::string>& words, SourceSpec& out, std::string* error) {
  auto fail = [&](const std::string& why) { return Fail(error, why); };
  if (words.empty()) return fail("no source given");
  // The source is built aside, so a refused one leaves out as it was.
  SourceSpec spec{};
  const std::string& kind = words[0];
  const std::size_t args = words.size() - 1;
  if (kind == "tone" && args == 2) {
    spec.kind = kTone;
    if (!ParseFloat(words[1], spec.hz) || spec.hz <= 0 || spec.hz >= 24000) {
      return fail("tone frequency '" + words[1] + "' is not between 0 and 24000 Hz");
    }
    if (!ParseFloat(words[2], spec.dbfs) || spec.dbfs > 0) {
      return fail("tone level '" + words[2] + "' is not a dBFS value up to 0");
    }
  } else if (kind == "noise" && args == 1) {
    spec.kind = kNoise;
    if (!ParseFloat(words[1], spec.dbfs) || spec.dbfs > 0) {
      return fail("noise level '" + words[1] + "' is not a dBFS value up to 0");
    }
  } else if (kind == "silence" && args == 0) {
    spec.kind = kSilence;
  } else if (kind == "program" && args == 0) {
    spec.kind = kProgram;
  } else if (kind == "file" && args >= 1) {
    spec.kind = kFile;
    std::string path = words[1];
    // SplitWords cut the path at its spaces: "file my song.wav" arrives as three words and becomes
    // "my song.wav" again.
    for (std::size_t i = 2; i < words.size(); ++i) path += " " + words[i];
    if (!SetPath(spec, path, error)) return false;
  } else {
    return fail("unknown source; expected tone HZ DBFS, noise DBFS, silence, program or file PATH");
  }
  out = spec;
  return true;
}

bool AnchorSourcePath(SourceSpec& source, const std::filesystem::path& base, std::string* error) {
  if (source.kind != kFile) return true;
  // The length is bounded by the array, so a path without a terminating zero is not read past its
  // end.
  const std::filesystem::path path(std::string(source.path, strnlen(source.path, sizeof source.path)));
  if (path.is_absolute()) return true;
  return SetPath(source, (base / path).string(), error);
}

std::string FormatSource(const SourceSpec& source) {
  char buf[64];
  switch (source.kind) {
    case kTone:
      std::snprintf(buf, sizeof buf, "tone %g %g", static_cast<double>(source.hz),
                    static_cast<double>(source.dbfs));
      return buf;
    case kNoise:
      std::snprintf(buf, sizeof buf, "noise %g", static_cast<double>(source.dbfs));
      return buf;
    case kSilence: return "silence";
    case kProgram: return "program";
    case kFile: return "file " + std::string(source.path, strnlen(source.path, sizeof source.path));
    default: return "unknown";
  }
}

}  // namespace tarn::proto
