/*
 * Turns a source description into samples for a stereo pair. Set checks the description, loads the
 * samples if it names a file, and only then replaces the current source; Render picks the routine
 * by the stored kind. Tones and program notes share one rotating oscillator, while noise and the
 * choice of notes come from hashing positions with the seed. Rendering changes no member, so the
 * same stretch comes out the same until the next Set.
 */
#include "driver/service/signal_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tarn::service {
namespace {

constexpr std::uint64_t kNoteFrames = 6000;  // 125 ms per note of the program material

std::uint64_t Mix(std::uint64_t x) {  // splitmix64 finaliser
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A sine of angular step w from phase phi, times an envelope that decays by `decay` per frame.
void RenderDecayingSine(double amplitude, double decay, double w, double phi, int count, float* out) {
  const double c = std::cos(w), s = std::sin(w);
  double x = std::cos(phi), y = std::sin(phi), env = amplitude;
  // Each step turns the point (x, y) by w with the angle-sum formulas, so sine and cosine are
  // computed once per call. nx waits because the y line still needs the old x.
  for (int i = 0; i < count; ++i) {
    out[i] = static_cast<float>(env * y);
    const double nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
    env *= decay;
  }
}

}  // namespace

double DbToGain(double db) { return std::pow(10.0, db / 20.0); }

proto::SourceSpec MakeSource(proto::SourceKind kind, float hz, float dbfs, const std::string& path) {
  proto::SourceSpec spec{};
  spec.kind = kind;
  spec.hz = hz;
  spec.dbfs = dbfs;
  std::strncpy(spec.path, path.c_str(), sizeof spec.path - 1);
  return spec;
}

SignalSource::SignalSource(std::uint32_t seed) : seed_(seed) { spec_.kind = proto::kProgram; }

bool SignalSource::Set(const proto::SourceSpec& spec, std::string* error) {
  proto::SourceSpec clean = spec;
  clean.path[sizeof clean.path - 1] = 0;
  if (clean.kind > proto::kFile || !std::isfinite(clean.hz) || !std::isfinite(clean.dbfs) ||
      (clean.kind == proto::kTone && (clean.hz <= 0 || clean.hz >= kSampleRate / 2.0f))) {
    if (error) *error = "invalid source";
    return false;
  }
  std::shared_ptr<const WavData> wav;
  if (clean.kind == proto::kFile) {
    // The service's working folder is not its clients': which file a relative path names is unknown.
    if (clean.path[0] != '/') {
      if (error) *error = "the file path " + std::string(clean.path) + " is not absolute";
      return false;
    }
    auto loaded = LoadWav(clean.path, error);
    if (!loaded) return false;
    wav = std::make_shared<const WavData>(std::move(*loaded));
  }
  // Reached only after all refusals. wav_ becomes null for kinds other than a file, which lets go
  // of the old samples.
  spec_ = clean;
  wav_ = std::move(wav);
  return true;
}

void SignalSource::Render(std::uint64_t start, int count, float* left, float* right) const {
  switch (spec_.kind) {
    case proto::kTone: return RenderTone(start, count, left, right);
    case proto::kNoise: return RenderNoise(start, count, left, right);
    case proto::kProgram:
      RenderProgram(start, count, left, 0);
      RenderProgram(start, count, right, 1);
      return;
    case proto::kFile: return RenderFile(start, count, left, right);
    default:
      std::fill_n(left, count, 0.0f);
      std::fill_n(right, count, 0.0f);
  }
}

void SignalSource::RenderTone(std::uint64_t start, int count, float* left, float* right) const {
  // Whole seconds and the rest are taken apart, so that the phase stays exact on a clock of days.
  const double hz = spec_.hz;
  const double seconds = static_cast<double>(start / kSampleRate);
  const double rest = static_cast<double>(start % kSampleRate);
  // With hz 1000 and start 48012, seconds is 1 and rest is 12: 0 + 12000 / 48000 gives 0.25
  // cycles, so the first sample is the crest.
  const double cycles = std::fmod(hz * seconds, 1.0) + hz * rest / kSampleRate;
  const double phi = 2 * std::numbers::pi * std::fmod(cycles, 1.0);
  RenderDecayingSine(DbToGain(spec_.dbfs), 1.0, 2 * std::numbers::pi * hz / kSampleRate, phi, count,
                     left);
  std::copy_n(left, count, right);
}

void SignalSource::RenderNoise(std::uint64_t start, int count, float* left, float* right) const {
  const double amplitude = DbToGain(spec_.dbfs);
  constexpr double kScale = 1.0 / 9007199254740992.0;  // 2^-53
  for (int i = 0; i < count; ++i) {
    // The shift keeps 53 bits, which a double holds exactly, so the scaled value lies in [-1, 1)
    // before the amplitude. Hashing h once more gives the right channel its own noise.
    const std::uint64_t h = Mix((start + static_cast<std::uint64_t>(i)) ^ (std::uint64_t(seed_) << 40));
    left[i] = static_cast<float>(amplitude * ((h >> 11) * kScale * 2 - 1));
    right[i] = static_cast<float>(amplitude * ((Mix(h) >> 11) * kScale * 2 - 1));
  }
}

// Notes of varying pitch and loudness that die away, with now and then a rest: enough movement
// for meters to look alive, and never above -6 dBFS.
void SignalSource::RenderProgram(std::uint64_t start, int count, float* out,
                                 std::uint32_t channel) const {
  int done = 0;
  // Splits the stretch at note boundaries: start 5990 with count 20 gives 10 frames at the end of
  // note 0, then 10 from the start of note 1.
  while (done < count) {
    const std::uint64_t frame = start + static_cast<std::uint64_t>(done);
    const std::uint64_t note = frame / kNoteFrames;
    const std::uint64_t offset = frame % kNoteFrames;
    const int n = static_cast<int>(std::min<std::uint64_t>(kNoteFrames - offset, count - done));
    const std::uint64_t h = Mix(note ^ (std::uint64_t(seed_) << 32) ^ (std::uint64_t(channel) << 62));
    // One note in eight, on average, is a rest; the others get 110 to 440 Hz in semitone steps, -6
    // to -24 dBFS and a decay time of 0.05 to 0.349 s.
    const bool rest = (h & 7) == 0;
    const double hz = 110.0 * std::pow(2.0, static_cast<double>((h >> 3) % 25) / 12.0);
    const double db = -6.0 - static_cast<double>((h >> 8) % 19);
    const double tau = 0.05 + static_cast<double>((h >> 16) % 300) / 1000.0;  // seconds
    const double decay = std::exp(-1.0 / (tau * kSampleRate));
    const double w = 2 * std::numbers::pi * hz / kSampleRate;
    // Envelope and phase are advanced by offset, so a stretch that begins inside a note joins the
    // one before it. At tau 0.05 the level falls to about 8 % by the note's end.
    const double amplitude = rest ? 0.0 : DbToGain(db) * std::pow(decay, static_cast<double>(offset));
    RenderDecayingSine(amplitude, decay, w, w * static_cast<double>(offset), n, out + done);
    done += n;
  }
}

void SignalSource::RenderFile(std::uint64_t start, int count, float* left, float* right) const {
  // Set stores the file kind only together with loaded samples, and LoadWav refuses a file without
  // frames, so the modulo never divides by zero. Past its end the file starts over.
  const std::size_t frames = wav_->frames();
  std::size_t pos = static_cast<std::size_t>(start % frames);
  for (int i = 0; i < count; ++i) {
    left[i] = wav_->samples[pos * 2];
    right[i] = wav_->samples[pos * 2 + 1];
    if (++pos == frames) pos = 0;
  }
}

}  // namespace tarn::service
