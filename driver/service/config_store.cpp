/*
 * Turns the driver configuration between its in-memory block of fixed-size records and hex text in
 * system.ini. Loading starts from the default block and overwrites a card's record only once its
 * stored text has decoded completely, so each card falls back on its own. Saving writes every
 * record to the plain [Tarndrv] section, which loading searches first, so a saved record wins over
 * one left in a split section.
 */
#include "driver/service/config_store.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/profile/profile.h"

namespace tarn::service {
namespace {

constexpr std::size_t kRecordHex = proto::kConfigRecordSize * 2;

std::string RecordKey(int card) { return "Card" + std::to_string(card + 1); }

// Ignores case. The byte after the prefix must end the name or be a blank: "tarndrv B" belongs to
// the family, "Tarndrv2" does not.
bool IsConfigSection(const char* name) {
  const std::size_t n = std::strlen(kConfigSection);
  return strncasecmp(name, kConfigSection, n) == 0 && (name[n] == 0 || name[n] == ' ');
}

// [Tarndrv] first, then the other sections of the family in file order.
std::vector<std::string> ConfigSections(const profile::IniDocument& ini) {
  std::vector<std::string> exact, others;
  for (const std::string& name : ini.SectionNames()) {
    if (!IsConfigSection(name.c_str())) continue;
    (strcasecmp(name.c_str(), kConfigSection) == 0 ? exact : others).push_back(name);
  }
  exact.insert(exact.end(), others.begin(), others.end());
  return exact;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Needs exactly two digits per byte, in either case. On a bad digit the bytes before it are
// already in out, so callers pass a scratch buffer.
bool DecodeHex(const std::string& text, std::uint8_t* out) {
  if (text.size() != kRecordHex) return false;
  for (std::size_t i = 0; i < proto::kConfigRecordSize; ++i) {
    const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // The high digit comes first: "A7" gives 10 * 16 + 7 = 167.
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return true;
}

std::string EncodeHex(const std::uint8_t* record) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(kRecordHex, '0');
  for (std::size_t i = 0; i < proto::kConfigRecordSize; ++i) {
    text[2 * i] = kDigits[record[i] >> 4];
    text[2 * i + 1] = kDigits[record[i] & 15];
  }
  return text;
}

}  // namespace

// Copies bytes rather than casting the pointer, since a field inside a byte block need not be
// aligned; the value is in the machine's own byte order.
std::int32_t ReadInt32(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void WriteInt32(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, sizeof v); }

ConfigBytes DefaultConfigBlock() {
  ConfigBytes block{};
  for (int c = 0; c < proto::kMaxCards; ++c) {
    std::uint8_t* r = block.data() + c * proto::kConfigRecordSize;
    WriteInt32(r + offsetof(ConfigRecord, RateMessages), -1);        // on
    WriteInt32(r + offsetof(ConfigRecord, RestrictedDevIndex), -1);  // none
    WriteInt32(r + kKerningOffset, 1);
    WriteInt32(r + kPreloadOffset, 10);
  }
  return block;
}

ConfigBytes LoadConfigBlock(std::ostream& errors) {
  ConfigBytes block = DefaultConfigBlock();
  const profile::IniDocument ini = profile::ReadProfile(kSystemIni);  // once, not once per key
  const auto sections = ConfigSections(ini);
  for (int c = 0; c < proto::kMaxCards; ++c) {
    const std::string key = RecordKey(c);
    for (const auto& section : sections) {
      const std::string text = ini.Value(section, key).value_or(std::string());
      if (text.empty()) continue;
      std::uint8_t record[proto::kConfigRecordSize];
      if (DecodeHex(text, record)) {
        std::memcpy(block.data() + c * proto::kConfigRecordSize, record, sizeof record);
      } else {
        errors << "system.ini: [" << section << "] " << key
               << " is not a configuration record; using the default\n";
      }
      // The first section with a non-empty value settles the card, even when that value did not
      // decode; later sections are not tried as a substitute.
      break;
    }
  }
  return block;
}

bool SaveConfigBlock(const ConfigBytes& block) {
  for (int c = 0; c < proto::kMaxCards; ++c) {
    const std::string text = EncodeHex(block.data() + c * proto::kConfigRecordSize);
    if (!WritePrivateProfileStringA(kConfigSection, RecordKey(c).c_str(), text.c_str(),
                                    kSystemIni)) {
      return false;
    }
  }
  return true;
}

}  // namespace tarn::service
