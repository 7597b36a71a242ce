#include "driver/service/wavfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tarn::service {
namespace {

constexpr std::size_t kMaxFileBytes = 64u << 20;

std::uint32_t U32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void Explain(std::string* error, const std::string& why) {
  if (error) *error = why;
}

std::optional<WavData> Fail(std::string* error, const std::string& why) {
  Explain(error, why);
  return std::nullopt;
}

// Reads up to size bytes; fewer when the file shrank meanwhile.
bool ReadAll(int fd, std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return true;
}

// The whole file, opened without waiting: a FIFO or a device given as a source would otherwise
// hold the service (and every client) until someone writes to it.
std::optional<std::vector<std::uint8_t>> ReadRegularFile(const std::filesystem::path& path,
                                                         std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    Explain(error, "cannot open " + path.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  std::optional<std::vector<std::uint8_t>> bytes;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Explain(error, path.string() + " is not a regular file");
  } else if (static_cast<std::uintmax_t>(st.st_size) > kMaxFileBytes) {
    Explain(error, path.string() + " is too large");
  } else {
    bytes.emplace(static_cast<std::size_t>(st.st_size));
    if (!ReadAll(fd, *bytes)) {
      Explain(error, "cannot read " + path.string() + ": " + std::strerror(errno));
      bytes.reset();
    }
  }
  close(fd);
  return bytes;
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
  int channels = 0;
  bool pcm16 = false;
  for (std::size_t pos = 12; pos + 8 <= bytes.size();) {
    const std::uint32_t size = U32(bytes.data() + pos + 4);
    const std::uint8_t* body = bytes.data() + pos + 8;
    if (size > bytes.size() - pos - 8) return Fail(error, path.string() + " is truncated");
    if (std::memcmp(bytes.data() + pos, "fmt ", 4) == 0 && size >= 16) {
      channels = U16(body + 2);
      pcm16 = U16(body) == 1 && U16(body + 14) == 16;
    } else if (std::memcmp(bytes.data() + pos, "data", 4) == 0) {
      if (!pcm16 || (channels != 1 && channels != 2)) {
        return Fail(error, path.string() + ": only 16-bit PCM, mono or stereo, is supported");
      }
      const std::size_t frames = size / (2u * channels);
      if (frames == 0) return Fail(error, path.string() + " holds no samples");
      WavData wav;
      wav.samples.resize(frames * 2);
      for (std::size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < 2; ++c) {
          const int from = channels == 1 ? 0 : c;
          const auto s = static_cast<std::int16_t>(U16(body + (f * channels + from) * 2));
          wav.samples[f * 2 + c] = s / 32767.0f;
        }
      }
      return wav;
    }
    pos += 8 + size + (size & 1);
  }
  return Fail(error, path.string() + " has no audio data");
}

}  // namespace tarn::service
