// tarnctl play CARD PAIR [SECONDS] [tone HZ DBFS | file PATH]: plays as an application does, with
// waveOutOpen and a few buffers refilled as the card reports them done, so that the card sees a
// real audio stream for as long as it runs. SIGINT and SIGTERM end it cleanly, with the exit code
// of a program that signal ended (130, 143).
#include "driver/tarnctl/play.h"

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "driver/protocol/source_text.h"
#include "driver/service/wavfile.h"
#include "driver/tarnctl/arguments.h"
#include "driver/tarnctl/json.h"
#include "platform/winmm/wave.h"

namespace tarnctl {
namespace {

namespace proto = tarn::proto;

constexpr DWORD kToneRate = 48000;
constexpr int kBuffers = 4;
constexpr DWORD kBuffersPerSecond = 20;  // 50 ms each
constexpr std::uint32_t kDefaultSeconds = 5;
constexpr std::uint32_t kMaxSeconds = 86400;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

volatile std::sig_atomic_t g_stopSignal = 0;  // the signal that ended the stream, or 0
void OnStopSignal(int signal) { g_stopSignal = signal; }

// Interleaved stereo 16-bit frames, generated or read, for up to a number of seconds; a file
// plays at its own rate, so that it keeps its pitch and its length.
class Stream {
 public:
  Stream(const proto::SourceSpec& spec, std::uint32_t seconds) : spec_(spec) {
    if (spec.kind == proto::kFile) {
      std::string why;
      auto wav = tarn::service::LoadWav(spec.path, &why);
      if (!wav) throw std::runtime_error("cannot play '" + std::string(spec.path) + "': " + why);
      file_ = std::move(wav->samples);
      rate_ = wav->rate;
    }
    limit_ = static_cast<std::uint64_t>(seconds) * rate_;
    if (spec.kind == proto::kFile) limit_ = std::min<std::uint64_t>(limit_, file_.size() / 2);
  }
  DWORD rate() const { return rate_; }
  // Fills up to `frames` frames; returns how many there were.
  DWORD Fill(std::int16_t* out, DWORD frames) {
    const auto count = static_cast<DWORD>(std::min<std::uint64_t>(frames, limit_ - position_));
    const double gain = std::pow(10.0, spec_.dbfs / 20.0) * 32767.0;
    for (DWORD i = 0; i < count; ++i, ++position_) {
      if (spec_.kind == proto::kFile) {
        out[2 * i] = ToSample(file_[2 * position_] * 32767.0);
        out[2 * i + 1] = ToSample(file_[2 * position_ + 1] * 32767.0);
      } else {
        const double phase = 2 * std::numbers::pi * spec_.hz * static_cast<double>(position_) / rate_;
        out[2 * i] = out[2 * i + 1] = ToSample(gain * std::sin(phase));
      }
    }
    return count;
  }

 private:
  static std::int16_t ToSample(double v) { return static_cast<std::int16_t>(std::clamp(v, -32767.0, 32767.0)); }
  proto::SourceSpec spec_;
  DWORD rate_ = kToneRate;
  std::uint64_t limit_ = 0;
  std::uint64_t position_ = 0;
  std::vector<float> file_;
};

proto::SourceSpec ParsePlayed(const Args& words) {
  proto::SourceSpec spec{};
  if (words.empty()) {
    spec.kind = proto::kTone;
    spec.hz = 1000;
    spec.dbfs = -6;
    return spec;
  }
  std::string why;
  if (!proto::ParseSource(words, spec, &why)) throw UsageError(why);
  if (spec.kind != proto::kTone && spec.kind != proto::kFile) throw UsageError("play takes a tone or a file");
  return spec;
}

std::uint32_t ParseSeconds(const std::string& text) {
  std::uint32_t seconds = 0;
  if (!ParseDecimal(text, 1, kMaxSeconds, &seconds)) {
    throw UsageError("'" + text + "' is not a number of seconds from 1 to " + std::to_string(kMaxSeconds));
  }
  return seconds;
}

// The playback device of the pair as the wave API lists it, by its channel name.
UINT FindPlaybackDevice(int card, int pair) {
  const int first = card * 8 + pair * 2 + 1;
  const std::string name = "Tarn8-M Playback " + std::to_string(first) + "-" + std::to_string(first + 1);
  for (UINT id = 0, n = waveOutGetNumDevs(); id < n; ++id) {
    WAVEOUTCAPSA caps{};
    if (waveOutGetDevCapsA(id, &caps, sizeof caps) == MMSYSERR_NOERROR && name == caps.szPname) return id;
  }
  throw ServiceError("card " + std::to_string(card + 1) + " is not present (no device " + name + ")");
}

void CheckWave(MMRESULT r, const std::string& what) {
  if (r != MMSYSERR_NOERROR) throw ServiceError(what + " failed with wave error " + std::to_string(r));
}

class Player {
 public:
  Player(UINT device, DWORD rate) : bufferFrames_(std::max<DWORD>(1, rate / kBuffersPerSecond)) {
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
    const MMRESULT opened = waveOutOpen(&wave_, device, &format, 0, 0, CALLBACK_NULL);
    if (opened == WAVERR_BADFORMAT) {
      throw ServiceError("the card does not play a stream of " + std::to_string(rate) + " Hz");
    }
    CheckWave(opened, "opening the playback device");
    for (int i = 0; i < kBuffers; ++i) {
      data_[i].resize(2 * bufferFrames_);
      headers_[i] = WAVEHDR{reinterpret_cast<char*>(data_[i].data()), 0, 0, 0, 0, 0, nullptr, 0};
      headers_[i].dwBufferLength = static_cast<DWORD>(data_[i].size() * sizeof(std::int16_t));
      CheckWave(waveOutPrepareHeader(wave_, &headers_[i], sizeof(WAVEHDR)), "preparing a buffer");
    }
  }
  // Stops what still plays and gives the device back.
  ~Player() {
    waveOutReset(wave_);
    for (auto& h : headers_) waveOutUnprepareHeader(wave_, &h, sizeof(WAVEHDR));
    waveOutClose(wave_);
  }

  // Plays until the stream ends and its buffers have played, or a stop signal arrives.
  void Play(Stream& stream) {
    bool more = true;
    while (!g_stopSignal) {
      bool busy = false;
      for (auto& h : headers_) {
        if (InQueue(h)) {
          busy = true;
        } else if (more) {
          const DWORD frames = stream.Fill(reinterpret_cast<std::int16_t*>(h.lpData), bufferFrames_);
          more = frames == bufferFrames_;
          if (frames == 0) continue;
          h.dwBufferLength = frames * 4;
          CheckWave(waveOutWrite(wave_, &h, sizeof(WAVEHDR)), "writing to the playback device");
          busy = true;
        }
      }
      if (!busy) return;
      std::this_thread::sleep_for(kPollInterval);
    }
  }

 private:
  static bool InQueue(WAVEHDR& h) { return std::atomic_ref(h.dwFlags).load() & WHDR_INQUEUE; }
  DWORD bufferFrames_;
  HWAVEOUT wave_ = 0;
  std::vector<std::int16_t> data_[kBuffers];
  WAVEHDR headers_[kBuffers];
};

}  // namespace

int RunPlay(Session& session, const Args& args) {
  if (args.size() < 2) throw UsageError("wrong number of arguments");
  const int card = ParseCard(args[0]), pair = ParsePair(args[1]);
  std::size_t next = 2;
  std::uint32_t seconds = kDefaultSeconds;
  if (next < args.size() && args[next] != "tone" && args[next] != "file") seconds = ParseSeconds(args[next++]);
  const proto::SourceSpec spec = ParsePlayed(Args(args.begin() + next, args.end()));
  Stream stream(spec, seconds);
  session.client();  // starts the card service when it is not running
  const UINT device = FindPlaybackDevice(card, pair);
  struct sigaction action{};
  action.sa_handler = OnStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  {
    Player player(device, stream.rate());
    player.Play(stream);
  }
  // Ended by a signal: the shell's convention, as if the signal had ended the program.
  if (g_stopSignal) return 128 + g_stopSignal;
  if (session.json()) {
    std::cout << JsonWriter().BeginObject().Value("ok", true).Value("done", "play").EndObject().text() << "\n";
  }
  return 0;
}

}  // namespace tarnctl
