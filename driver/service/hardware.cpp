/*
 * Builds the hardware description from built-in defaults, then hardware.ini, then an environment
 * override for the idle time. The read helpers change their target only after a value has passed
 * its checks, so a rejected entry is reported and leaves what was there before. Loading therefore
 * always yields a complete configuration.
 */
#include "driver/service/hardware.h"

#include <cstdlib>
#include <string>

#include "driver/protocol/source_text.h"
#include "platform/files/machine.h"
#include "platform/profile/profile.h"

namespace tarn::service {
namespace {

using profile::IniDocument;

// A missing key reads as empty text, which the callers treat as not set, without a report.
std::string Read(const IniDocument& ini, const char* section, const std::string& key) {
  return ini.Value(section, key).value_or(std::string());
}

// Reads a whole number in [lo, hi]; keeps *value when the key is missing or wrong.
template <typename T>
void ReadNumber(const IniDocument& ini, std::ostream& errors, const char* section, const std::string& key,
                long long lo, long long hi, T* value) {
  const std::string text = Read(ini, section, key);
  if (text.empty()) return;
  long long v = 0;
  // The range is checked in long long, before the cast to the target type, so a value too large
  // for the field is rejected instead of being cut down.
  if (!tarn::proto::ParseInt(text, v) || v < lo || v > hi) {
    errors << "hardware.ini: [" << section << "] " << key << "=" << text << " is not a number from "
           << lo << " to " << hi << "; using " << static_cast<long long>(*value) << "\n";
    return;
  }
  *value = static_cast<T>(v);
}

void ReadSource(const IniDocument& ini, std::ostream& errors, const std::string& key, proto::SourceSpec* source) {
  const std::string text = Read(ini, "Sources", key);
  if (text.empty()) return;
  proto::SourceSpec read{};
  std::string why;
  // Parsed into a local spec, since the path step may still fail after the words were accepted;
  // the source is replaced only when both succeed.
  if (!proto::ParseSource(proto::SplitWords(text), read, &why) ||
      !proto::AnchorSourcePath(read, machine::Root(), &why)) {
    errors << "hardware.ini: [Sources] " << key << "=" << text << ": " << why
           << "; using program\n";
    return;
  }
  *source = read;
}

void ReadAudioServer(const IniDocument& ini, std::ostream& errors, AudioServerUse* use) {
  const std::string text = Read(ini, "Audio", "Server");
  // Returns without writing because the caller's field already holds Auto. The words are compared
  // case-sensitively, so "Jack" is reported as wrong.
  if (text.empty() || text == "auto") return;
  if (text == "jack") {
    *use = AudioServerUse::Jack;
  } else if (text == "none") {
    *use = AudioServerUse::None;
  } else {
    errors << "hardware.ini: [Audio] Server=" << text << " is not auto, jack or none; using auto\n";
  }
}

}  // namespace

// Cards and channels count from 1 in the key: card 1, kOut, pair 0 gives "Card2Out1-2".
std::string SourceKey(int card, proto::Direction direction, int pair) {
  return "Card" + std::to_string(card + 1) + (direction == proto::kIn ? "In" : "Out") +
         std::to_string(pair * 2 + 1) + "-" + std::to_string(pair * 2 + 2);
}

HardwareConfig LoadHardware(std::ostream& errors) {
  HardwareConfig hw;
  // Must come before the sources are read, as ReadSource leaves a spec untouched when its key is
  // missing or bad.
  for (int c = 0; c < proto::kMaxCards; ++c) {
    for (int p = 0; p < proto::kPairsPerCard; ++p) {
      hw.inSources[c][p].kind = proto::kProgram;
      hw.outSources[c][p].kind = proto::kProgram;
    }
  }
  // Read once; every key is looked up in that one reading.
  const IniDocument ini = profile::ReadProfile((machine::Root() / kHardwareFile).c_str());
  constexpr long long kCodeMin = INT32_MIN, kCodeMax = INT32_MAX;
  ReadNumber(ini, errors, "Hardware", "Cards", 1, proto::kMaxCards, &hw.cards);
  ReadNumber(ini, errors, "Hardware", "DriverState", kCodeMin, kCodeMax, &hw.driverState);
  ReadNumber(ini, errors, "Hardware", "ForeignDevice", 0, 2, &hw.foreignDevice);
  // The file counts seconds, the field milliseconds: the default 120000 goes in as 120 and comes
  // back unchanged if the key is absent. The upper limit of one day gives 86400000, which still
  // fits an int.
  int idleSeconds = hw.idleMs / 1000;
  ReadNumber(ini, errors, "Hardware", "IdleSeconds", 1, 86400, &idleSeconds);
  hw.idleMs = idleSeconds * 1000;
  // Goes over every possible card, not just the configured number, so entries for cards beyond
  // Cards are checked and reported too.
  for (int c = 0; c < proto::kMaxCards; ++c) {
    const std::string card = "Card" + std::to_string(c + 1);
    ReadNumber(ini, errors, "Hardware", card + "State", kCodeMin, kCodeMax, &hw.cardStates[c]);
    ReadNumber(ini, errors, "Hardware", card + "Devnode", 0, UINT32_MAX, &hw.devnodes[c]);
    for (int p = 0; p < proto::kPairsPerCard; ++p) {
      ReadSource(ini, errors, SourceKey(c, proto::kIn, p), &hw.inSources[c][p]);
      ReadSource(ini, errors, SourceKey(c, proto::kOut, p), &hw.outSources[c][p]);
    }
  }
  ReadAudioServer(ini, errors, &hw.audioServer);
  // Comes after the file so that it wins over IdleSeconds. An empty variable counts as unset, and
  // a bad one leaves the file's value in force.
  if (const char* env = std::getenv(kIdleEnv); env && *env) {
    long long ms = 0;
    if (proto::ParseInt(env, ms) && ms > 0 && ms <= 86400000) {
      hw.idleMs = static_cast<int>(ms);
    } else {
      errors << kIdleEnv << "=" << env << " is not a time in milliseconds; ignored\n";
    }
  }
  return hw;
}

}  // namespace tarn::service
