// Sources as written in hardware.ini and on tarnctl's command line:
// "tone HZ DBFS", "noise DBFS", "silence", "program", "file PATH".
#pragma once
#include <string>
#include <vector>

#include "driver/protocol/protocol.h"

namespace tarn::proto {

bool ParseSource(const std::vector<std::string>& words, SourceSpec& out, std::string* error);
std::string FormatSource(const SourceSpec& source);
std::vector<std::string> SplitWords(const std::string& text);

// A whole number in decimal or with a 0x prefix; false unless all of text is the number.
bool ParseInt(const std::string& text, long long& out);
bool ParseFloat(const std::string& text, float& out);

}  // namespace tarn::proto
