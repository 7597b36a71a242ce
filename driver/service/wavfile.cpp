/*
 * Decodes a 16-bit PCM file into interleaved stereo floats. LoadWav reads the whole file into one
 * buffer, walks its chunks to find the format and the samples, and hands both to ReadSamples. The
 * chunks are pointers into that buffer, which therefore has to live until decoding is done. Their
 * sizes are checked in LoadWav, and the helpers rely on that.
 */
#include "driver/service/wavfile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/kit/unique_fd.h"
#include "platform/kit/whole_io.h"

namespace tarn::service {
namespace {

constexpr std::size_t kMaxFileBytes = 64u << 20;

// Builds the little-endian value byte by byte, whatever the host's byte order or the alignment of
// p. The top byte is widened first, since shifting an int by 24 could reach its sign bit.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void Explain(std::string* error, const std::string& why) {
  if (error) *error = why;
}

std::optional<WavData> Fail(std::string* error, const std::string& why) {
  Explain(error, why);
  return std::nullopt;
}

// The whole file, opened without waiting: a FIFO or a device given as a source would otherwise
// hold the service (and every client) until someone writes to it.
std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                         std::string* error) {
  const kit::UniqueFd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    Explain(error, "cannot open " + path.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> bytes;
  struct stat st {};
  // Asks the open descriptor, not the path, so the check holds for the very file that is read even
  // if the path is renamed meanwhile.
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    Explain(error, path.string() + " is not a regular file");
  } else if (static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes) {
    Explain(error, path.string() + " is too large");
  } else {
    bytes.emplace(static_cast<std::size_t>(st.st_size));
    // Fewer bytes when the file shrank meanwhile.
    if (const auto got = kit::ReadAll(fd.get(), bytes->data(), bytes->size())) {
      bytes->resize(*got);
    } else {
      Explain(error, "cannot read " + path.string() + ": " + std::strerror(errno));
      bytes.reset();
    }
  }
  return bytes;
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The rest of the PCM subformat's GUID after its first two bytes (the format tag).
constexpr std::uint8_t kPcmGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

struct Chunk {
  const std::uint8_t* body;
  std::uint32_t size;
};

struct Format {
  int channels = 0;
  std::uint32_t rate = 0;
  bool pcm16 = false;
};

// The "fmt " chunk: the plain PCM tag, or the extensible one whose subformat is PCM.
Format ReadFormat(const std::uint8_t* body, std::uint32_t size) {
  Format f;
  f.channels = U16(body + 2);
  f.rate = U32(body + 4);
  std::uint16_t tag = U16(body);
  // Bytes 16 and 17 give the length of the extension, 22 when it holds the 16-byte subformat at
  // bytes 24 to 39; hence the 40. The first two bytes of the subformat then take the place of the
  // tag.
  if (tag == kFormatExtensible && size >= 40 && U16(body + 16) >= 22 &&
      std::memcmp(body + 26, kPcmGuidTail, sizeof kPcmGuidTail) == 0) {
    tag = U16(body + 24);
  }
  f.pcm16 = tag == kFormatPcm && U16(body + 14) == 16;
  return f;
}

std::optional<WavData> ReadSamples(const std::filesystem::path& path, const Format& format,
                                   const std::uint8_t* body, std::uint32_t size, std::string* error) {
  if (!format.pcm16 || (format.channels != 1 && format.channels != 2)) {
    return Fail(error, path.string() + ": only 16-bit PCM, mono or stereo, is supported");
  }
  if (format.rate == 0) return Fail(error, path.string() + " gives a sample rate of 0");
  // Bytes short of a whole frame are dropped: 10 bytes of stereo are 2 frames of 4 bytes with 2
  // left over.
  const std::size_t frames = size / (2u * format.channels);
  if (frames == 0) return Fail(error, path.string() + " holds no samples");
  WavData wav;
  wav.rate = format.rate;
  wav.samples.resize(frames * 2);
  for (std::size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      const int from = format.channels == 1 ? 0 : c;
      // The cast brings the sign back: bytes 00 80 read as 0x8000 become -32768, which lands just
      // below -1.0.
      const auto s = static_cast<std::int16_t>(U16(body + (f * format.channels + from) * 2));
      wav.samples[f * 2 + c] = s / 32767.0f;
    }
  }
  return wav;
}

}  // namespace

std::optional<WavData> LoadWav(const std::filesystem::path& path, std::string* error) {
  const auto file = ReadRegularFile(path, error);
  if (!file) return std::nullopt;
  const std::vector<std::uint8_t>& bytes = *file;
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return Fail(error, path.string() + " is not a WAV file");
  }
  // The first chunk of each kind, read until both are found.
  std::optional<Chunk> fmt, data;
  for (std::size_t pos = 12; pos + 8 <= bytes.size() && !(fmt && data);) {
    const Chunk chunk{bytes.data() + pos + 8, U32(bytes.data() + pos + 4)};
    // The loop condition guarantees pos + 8 <= size, so the subtraction cannot wrap; a chunk that
    // passes lies wholly inside the buffer.
    if (chunk.size > bytes.size() - pos - 8) return Fail(error, path.string() + " is truncated");
    if (!fmt && std::memcmp(bytes.data() + pos, "fmt ", 4) == 0) fmt = chunk;
    if (!data && std::memcmp(bytes.data() + pos, "data", 4) == 0) data = chunk;
    // An odd-sized chunk is followed by a pad byte: a 5-byte chunk at 12 puts the next header at
    // 12 + 8 + 5 + 1 = 26.
    pos += 8 + chunk.size + (chunk.size & 1);
  }
  if (!fmt) return Fail(error, path.string() + " has no fmt chunk");
  if (!data) return Fail(error, path.string() + " has no audio data");
  if (data->body < fmt->body) return Fail(error, path.string() + ": its data chunk comes before its fmt chunk");
  // ReadFormat reads up to byte 15 without asking the size.
  if (fmt->size < 16) return Fail(error, path.string() + ": its fmt chunk is too short");
  return ReadSamples(path, ReadFormat(fmt->body, fmt->size), data->body, data->size, error);
}

}  // namespace tarn::service
