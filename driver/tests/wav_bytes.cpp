/*
 * Builds a 16-bit PCM WAV file in memory from a layout. Each chunk's body is finished first,
 * because its size goes in front of it, and the layout decides whether the fmt chunk is present
 * and on which side of the data it stands.
 */
#include "driver/tests/wav_bytes.h"

namespace tarn::test {
namespace {

// Least significant byte first, as RIFF requires: 0xFFFE in two bytes becomes FE FF.
void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// No pad byte is added, since the bodies made here have even lengths: 16 or 40 bytes of format,
// and two for each sample.
std::string Chunk(const char* id, const std::string& body) {
  std::string out(id, 4);
  Put(out, static_cast<std::uint32_t>(body.size()), 4);
  return out + body;
}

std::string FmtChunk(const WavLayout& l) {
  std::string body;
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(2 * l.channels);
  Put(body, l.extensible ? 0xFFFE : 1, 2);
  Put(body, l.channels, 2);
  Put(body, l.rate, 4);
  Put(body, l.rate * blockAlign, 4);
  Put(body, blockAlign, 2);
  Put(body, 16, 2);
  if (l.extensible) {
    Put(body, 22, 2);                                    // cbSize
    Put(body, 16, 2);                                    // valid bits
    Put(body, l.channels == 1 ? 0x4 : 0x3, 4);           // channel mask
    Put(body, l.subFormat, 2);                           // the subformat GUID
    // The length is given because the literal holds zero bytes, which would otherwise end it.
    body += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  return Chunk("fmt ", body);
}

}  // namespace

std::string WavBytes(const WavLayout& l) {
  std::string samples;
  for (std::uint32_t f = 0; f < l.frames; ++f) {
    // A square wave: 24 frames at 32767, then 24 at -32767, which is 1000 Hz at a rate of 48000.
    for (int c = 0; c < l.channels; ++c) Put(samples, (f / 24) % 2 ? 0x8001 : 0x7FFF, 2);
  }
  const std::string fmt = l.fmt ? FmtChunk(l) : "";
  const std::string data = Chunk("data", samples);
  const std::string body = "WAVE" + (l.dataBeforeFmt ? data + fmt : fmt + data);
  std::string out = "RIFF";
  Put(out, static_cast<std::uint32_t>(body.size()), 4);
  return out + body;
}

}  // namespace tarn::test
