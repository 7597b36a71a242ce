/*
 * Converts the mixer table to and from the text of an ini file, one section per card and one key
 * per value kind and pair. Section and Key build the names for both loading and saving, so a
 * change to either orphans the values already stored.
 */
#include "driver/service/mixer_store.h"

#include <cstdio>
#include <string>

#include "driver/protocol/source_text.h"
#include "platform/files/files.h"
#include "platform/profile/profile.h"
#include "platform/wintypes.h"

namespace tarn::service {
namespace {

// Indexed by value kind, so the order must match the kinds' numbers in the protocol.
const char* const kKeyNames[proto::kValueKinds] = {"InGain", "InMute", "OutLevel", "OutMute",
                                                   "Route"};

std::string Section(int card) { return "Card" + std::to_string(card + 1); }

// Pairs count from 0 but channels from 1: kind 0 of pair 1 gives "InGain3-4".
std::string Key(int kind, int pair) {
  return std::string(kKeyNames[kind]) + std::to_string(pair * 2 + 1) + "-" +
         std::to_string(pair * 2 + 2);
}

}  // namespace

std::int32_t MixerStoreBlocked() {
  // Room for the rewritten file beside the old one while it is replaced.
  constexpr std::uintmax_t kRoomNeeded = 64 * 1024;
  switch (FileReplaceBlocked(profile::ResolveProfilePath(kMixerIni), kRoomNeeded)) {
    case 0: return proto::kOk;
    case ERROR_WRITE_FAULT: return proto::kNotStoredFull;
    default: return proto::kNotStoredDenied;
  }
}

void LoadMixer(MixerTable& table, std::ostream& errors) {
  const profile::IniDocument ini = profile::ReadProfile(kMixerIni);  // once, not once per key
  for (int c = 0; c < proto::kMaxCards; ++c) {
    for (int p = 0; p < proto::kPairsPerCard; ++p) {
      for (int k = 0; k < proto::kValueKinds; ++k) {
        const std::string key = Key(k, p);
        const std::string text = ini.Value(Section(c), key).value_or(std::string());
        // A missing key and an empty one are alike: the table keeps its value.
        if (text.empty()) continue;
        long long v = 0;
        // Parsed wider than 32 bits so that the range can be checked before narrowing; 0x100000000
        // is reported instead of becoming 0.
        if (proto::ParseInt(text, v) && v >= 0 && v <= 0xFFFFFFFFll) {
          table[c][p].values[k] = static_cast<std::uint32_t>(v);
        } else {
          errors << kMixerIni << ": [" << Section(c) << "] " << key << "=" << text
                 << " is not a 32-bit value; ignored\n";
        }
      }
    }
  }
}

std::int32_t SaveMixerCard(const MixerTable& table, int card) {
  std::string lines;
  for (int p = 0; p < proto::kPairsPerCard; ++p) {
    for (int k = 0; k < proto::kValueKinds; ++k) {
      char value[16];
      std::snprintf(value, sizeof value, "0x%08X", table[card][p].values[k]);
      lines += Key(k, p) + "=" + value;
      // The section call takes lines that each end in a null, with one more null after the last.
      // push_back is needed because appending the literal "\0" would add nothing.
      lines.push_back('\0');
    }
  }
  lines.push_back('\0');
  if (WritePrivateProfileSectionA(Section(card).c_str(), lines.c_str(), kMixerIni) != 0) return proto::kOk;
  return GetLastError() == static_cast<DWORD>(ERROR_WRITE_FAULT) ? proto::kNotStoredFull : proto::kNotStoredDenied;
}

}  // namespace tarn::service
