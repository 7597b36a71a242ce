// Sources as written in hardware.ini and on tarnctl's command line:
// "tone HZ DBFS", "noise DBFS", "silence", "program", "file PATH".
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "driver/protocol/protocol.h"

namespace tarn::proto {

bool ParseSource(const std::vector<std::string>& words, SourceSpec& out, std::string* error);
std::string FormatSource(const SourceSpec& source);
// A file source's relative path made absolute against base (the caller's working folder, the
// machine root): the card service's own working folder never decides which file plays. False
// with a reason when the path becomes too long.
bool AnchorSourcePath(SourceSpec& source, const std::filesystem::path& base, std::string* error);
std::vector<std::string> SplitWords(const std::string& text);

// A whole number in decimal or with a 0x prefix; false unless all of text is the number.
bool ParseInt(const std::string& text, long long& out);
bool ParseFloat(const std::string& text, float& out);

}  // namespace tarn::proto
