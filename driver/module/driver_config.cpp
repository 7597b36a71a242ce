// DriverConfig, the configuration entry that rundll calls with "WORD $AAAAAAAA #FFFFFFFF": the
// request is read from the data block at 16:16 address A, answered by the card service, written
// back into the same block, and only then is the 32-bit flag block at F set; a request the service
// does not answer leaves the flag unset.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "driver/module/connection.h"
#include "platform/wow32/wow32.h"
#include "platform/wintypes.h"

namespace proto = tarn::proto;

namespace {

std::uint32_t CodeOf(const std::string& word) {
  for (const auto& w : kDriverConfigWords) {
    if (word == w.word) return static_cast<std::uint32_t>(w.code);
  }
  return 0;
}

// "$0087000" / "#0087000": exactly the prefix and 1..8 hexadecimal digits.
bool ParseAddress(const std::string& text, char prefix, DWORD& out) {
  if (text.size() < 2 || text.size() > 9 || text[0] != prefix) return false;
  DWORD v = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = v << 4 | static_cast<DWORD>(d);
  }
  out = v;
  return true;
}

void SetFlag(void* flag) {
  std::atomic_ref<std::uint32_t>(*static_cast<std::uint32_t*>(flag)).store(1, std::memory_order_release);
}

// How long the entry waits for the card service's answer. Longer than any caller waits for the
// flag: a request the service does not answer is one the caller sees unanswered, not a reply of
// unchanged data (which would read as a refusal).
constexpr auto kAnswerWait = std::chrono::seconds(30);

// Answers the request into data; false when the service gave no answer within kAnswerWait.
bool Answer(std::uint32_t code, BYTE* data, std::uint32_t size) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + kAnswerWait;
  std::vector<BYTE> block(data, data + size);
  for (;;) {
    std::string why;
    auto* service = tarndrv::Service(&why);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (service == nullptr && why == tarn::cardclient::kNoAnswerText && left > left.zero()) continue;
    if (service == nullptr) {
      std::fprintf(stderr, "Tarndrv: the card service cannot be started: %s\n", why.c_str());
      if (code == CFG_GETSTATES) std::memcpy(data, &kDriverNotLoaded, sizeof kDriverNotLoaded);
      return true;
    }
    const auto status = service->Config(code, block.data(), size, std::max(left, tarn::cardclient::kProbeWait));
    if (status == proto::kOk) {
      std::memcpy(data, block.data(), size);
      return true;
    }
    if (status == tarn::cardclient::kNoAnswer) {
      std::fprintf(stderr, "Tarndrv: %s\n", tarn::cardclient::kNoAnswerText);
      return false;
    }
    if (status == tarn::cardclient::kConnectionLost && left > left.zero()) continue;  // it ended: a new one
    std::fprintf(stderr, "Tarndrv: the card service refused the request (status %d)\n", status);
    return true;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void DriverConfig(HWND, HINSTANCE, const char* tail, int) {
  std::istringstream in(tail ? tail : "");
  std::string word, dataText, flagText, extra;
  in >> word >> dataText >> flagText;
  const std::uint32_t code = CodeOf(word);
  DWORD dataAddress = 0, flagAddress = 0;
  if (code == 0 || !ParseAddress(dataText, '$', dataAddress) || !ParseAddress(flagText, '#', flagAddress) ||
      (in >> extra)) {
    std::fprintf(stderr, "Tarndrv: DriverConfig expects \"WORD $AAAAAAAA #FFFFFFFF\" with WORD one of "
                         "getstates, reconfigurable, getconfig, setconfig, setconfig_onthefly; got \"%s\"\n",
                 tail ? tail : "");
    return;
  }
  const std::uint32_t size = proto::ConfigBlockSize(code);
  auto* data = static_cast<BYTE*>(WOWGetVDMPointer(dataAddress, size, 1));
  void* flag = WOWGetVDMPointer(flagAddress, 4, 1);
  if (data == nullptr || flag == nullptr) {
    std::fprintf(stderr, "Tarndrv: DriverConfig: the %s block at %s does not resolve\n",
                 data == nullptr ? "data" : "flag", data == nullptr ? dataText.c_str() : flagText.c_str());
    return;
  }
  if (Answer(code, data, size)) SetFlag(flag);
}
