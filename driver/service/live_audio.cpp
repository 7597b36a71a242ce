/*
 * Runs each card as a JACK client. Connect opens a client per card of the mask, registers its
 * ports and activates it; from then on the server calls Process, which hands the port buffers to
 * the card's LiveCardDsp. The service side reaches a running card through Card, Timeline and
 * SetSource, publishing pointers that the cycle loads atomically. Loss of the server comes back
 * the other way, from Shutdown through the eventfd lostFd_ to TakeLost. A client is closed before
 * the sources and timelines its cycle reads are freed.
 */
#include "driver/service/live_audio.h"

#include <jack/jack.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tarn::service {
namespace {

constexpr int kChannels = LiveCardDsp::kChannels;

// The library's own messages would repeat every failed look for a server; the service reports
// what matters itself.
void Quiet(const char*) {}

}  // namespace

// JACK keeps a raw pointer to this object for its callbacks, so it must stay at one address while
// the client is open; hence no copying.
struct LiveAudio::CardClient {
  LiveAudio* owner = nullptr;
  jack_client_t* client = nullptr;
  std::array<jack_port_t*, kChannels> in{};
  std::array<jack_port_t*, kChannels> out{};
  LiveCardDsp dsp;
  RetiredSources retired;
  // The server's frame time is 32 bits wide; the card's line runs on for longer than a day.
  std::uint64_t wraps = 0;
  // Used by FrameTime alone, which runs in the cycle, so neither this nor wraps is atomic.
  jack_nframes_t lastFrameTime = 0;
  // Published to the cycle by pointer; freed only with the client, once no cycle runs.
  std::array<std::unique_ptr<LiveTimeline>, proto::kPairsPerCard> timelines;

  CardClient() = default;
  CardClient(const CardClient&) = delete;
  CardClient& operator=(const CardClient&) = delete;
  ~CardClient() {
    // Once the client is closed no cycle runs: the published sources go with the retired ones.
    if (client) jack_client_close(client);
    for (LivePairParams& p : dsp.pairs) {
      delete p.inSource.load();
      delete p.outSource.load();
    }
  }

  static int Process(jack_nframes_t nframes, void* arg) {
    auto* self = static_cast<CardClient*>(arg);
    // The buffers are asked for again each cycle, since JACK may hand out other addresses from one
    // cycle to the next.
    std::array<const float*, kChannels> in{};
    std::array<float*, kChannels> out{};
    for (int c = 0; c < kChannels; ++c) {
      in[c] = static_cast<const float*>(jack_port_get_buffer(self->in[c], nframes));
      out[c] = static_cast<float*>(jack_port_get_buffer(self->out[c], nframes));
    }
    // The server's own frame clock: a cycle this client missed (an xrun) leaves a gap in it
    // instead of shifting the card's time line against the server's.
    self->dsp.Process(in, out, static_cast<int>(nframes), self->FrameTime());
    return 0;
  }

  std::uint64_t FrameTime() {
    const jack_nframes_t now = jack_last_frame_time(client);
    // A smaller reading means the 32-bit counter ran over: after 4294967290, a reading of 10 adds
    // 2^32 and yields 4294967306.
    if (now < lastFrameTime) wraps += std::uint64_t{1} << 32;
    lastFrameTime = now;
    return wraps + now;
  }

  static int Xrun(void* arg) {
    static_cast<CardClient*>(arg)->owner->xruns_.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }

  static void Shutdown(jack_status_t, const char*, void* arg) {
    // Runs on a thread of the library: only the event loop may close the clients.
    const std::uint64_t one = 1;
    // Several cards may write here; the eventfd adds them up and a single read clears the sum. A
    // write refused because the counter is full loses nothing, as the descriptor is readable by
    // then.
    [[maybe_unused]] const ssize_t n = write(static_cast<CardClient*>(arg)->owner->lostFd_, &one, sizeof one);
  }
};

LiveAudio::LiveAudio(std::ostream& errors) : errors_(errors) {
  lostFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (lostFd_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
  // These handlers hold for the whole process, not per client, so they are set before the first
  // client opens.
  jack_set_error_function(Quiet);
  jack_set_info_function(Quiet);
}

LiveAudio::~LiveAudio() {
  // The clients go first: Shutdown writes to lostFd_, which must stay open while a client can
  // still call it.
  Disconnect();
  close(lostFd_);
}

std::string LiveAudio::ClientName(int card) { return "Tarn 8 Midi Karte " + std::to_string(card + 1); }

std::string LiveAudio::ServerName() {
  const char* name = std::getenv("JACK_DEFAULT_SERVER");
  return name && *name ? name : "default";
}

// All or nothing: a card that fails also closes those opened before it. Bit 0 of the mask stands
// for card 0.
bool LiveAudio::Connect(unsigned cardMask, std::string* why) {
  Disconnect();
  bool connectedAny = false;
  for (int card = 0; card < proto::kMaxCards; ++card) {
    if ((cardMask & (1u << card)) == 0) continue;
    auto c = std::make_unique<CardClient>();
    c->owner = this;
    jack_status_t status{};
    c->client = jack_client_open(ClientName(card).c_str(), JackNoStartServer, &status);
    if (c->client == nullptr) {
      if (why) *why = (status & JackServerFailed) ? "no audio server runs" : "the audio server refused the card";
      Disconnect();
      return false;
    }
    // After the first failure the later steps are skipped, and one place below cleans up.
    bool ok = true;
    for (int ch = 0; ch < kChannels && ok; ++ch) {
      c->in[ch] = jack_port_register(c->client, ("in_" + std::to_string(ch + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                     JackPortIsInput, 0);
      ok = c->in[ch] != nullptr;
    }
    for (int ch = 0; ch < kChannels && ok; ++ch) {
      c->out[ch] = jack_port_register(c->client, ("out_" + std::to_string(ch + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                      JackPortIsOutput, 0);
      ok = c->out[ch] != nullptr;
    }
    CardClient* raw = c.get();
    // Every client hears of every xrun of the server: the first card counts them.
    const bool countsXruns = !connectedAny;
    connectedAny = true;
    // JACK wants callbacks set before the client is activated. The raw pointer stays valid when c
    // moves into cards_, since only the unique_ptr moves.
    ok = ok && jack_set_process_callback(c->client, CardClient::Process, raw) == 0 &&
         (!countsXruns || jack_set_xrun_callback(c->client, CardClient::Xrun, raw) == 0);
    if (ok) jack_on_info_shutdown(c->client, CardClient::Shutdown, raw);
    ok = ok && jack_activate(c->client) == 0;
    // Stored even when something failed, so that Disconnect closes this client together with the
    // earlier ones.
    cards_[card] = std::move(c);
    if (!ok) {
      if (why) *why = "the audio server did not take the ports of " + ClientName(card);
      Disconnect();
      return false;
    }
  }
  connected_ = true;
  return true;
}

// Destroying a client also frees its LiveCardDsp and timelines, so pointers from Card or Timeline
// must not be used afterwards.
void LiveAudio::Disconnect() {
  for (auto& c : cards_) c.reset();
  connected_ = false;
}

// Reading an eventfd sets it back to zero; with nothing pending the read fails at once and this
// returns false.
bool LiveAudio::TakeLost() {
  std::uint64_t count = 0;
  return read(lostFd_, &count, sizeof count) == sizeof count && count > 0;
}

LiveCardDsp* LiveAudio::Card(int card) {
  if (!connected_ || card < 0 || card >= proto::kMaxCards || !cards_[card]) return nullptr;
  return &cards_[card]->dsp;
}

LiveTimeline* LiveAudio::Timeline(int card, int pair) {
  if (!Card(card) || pair < 0 || pair >= proto::kPairsPerCard) return nullptr;
  CardClient& c = *cards_[card];
  auto& timeline = c.timelines[pair];
  if (!timeline) {
    // The longest queue a stream may hold, with room for the cycles around it.
    constexpr double kSeconds = 6.0;
    // LiveTimeline needs a power of two. At 48000 Hz six seconds are 288000 frames, so the
    // doubling stops at 524288.
    std::size_t frames = 1;
    while (frames < static_cast<std::size_t>(kSeconds * Rate())) frames <<= 1;
    timeline = std::make_unique<LiveTimeline>(frames);
    // The release store pairs with the acquire load in ProcessChunk: a cycle that sees the pointer
    // also sees the finished timeline.
    c.dsp.pairs[pair].streams.store(timeline.get(), std::memory_order_release);
  }
  return timeline.get();
}

// The first open client answers for the rest, as they share one server.
std::uint32_t LiveAudio::Rate() const {
  for (const auto& c : cards_) {
    if (c) return jack_get_sample_rate(c->client);
  }
  return 0;
}

std::uint64_t LiveAudio::SafetyFrames() const {
  for (const auto& c : cards_) {
    if (c) return 2ull * jack_get_buffer_size(c->client);
  }
  return 0;
}

void LiveAudio::SetSource(int card, int pair, proto::Direction direction, std::unique_ptr<const SignalSource> source) {
  if (!Card(card)) return;
  CardClient& c = *cards_[card];
  LivePairParams& params = c.dsp.pairs[pair];
  auto& slot = direction == proto::kIn ? params.inSource : params.outSource;
  // Swap first, read the count second: a cycle already running may still hold the old source.
  // Swapped during the cycle that began at count 10, it is retired with 10 or more and stays until
  // the count has passed that. Collect runs only here, so a retired source may wait for the next
  // SetSource or for the client to close.
  const SignalSource* old = slot.exchange(source.release());
  c.retired.Retire(std::unique_ptr<const SignalSource>(old), c.dsp.Cycles());
  c.retired.Collect(c.dsp.Cycles());
}

LiveAudio::Status LiveAudio::Describe() const {
  Status s;
  s.connected = connected_;
  s.server = ServerName();
  s.xruns = xruns_.load(std::memory_order_relaxed);
  if (!connected_) return s;
  auto times = std::make_unique<CycleTimes::Counts>();
  for (const auto& c : cards_) {
    if (!c) continue;
    s.rate = jack_get_sample_rate(c->client);
    s.period = jack_get_buffer_size(c->client);
    s.worstCycleNs = std::max(s.worstCycleNs, c->dsp.WorstCycleNs());
    // Counts are summed across the cards before the median is taken, which is not the same as a
    // median of medians.
    c->dsp.Times().AddTo(*times);
    for (int ch = 0; ch < kChannels; ++ch) {
      for (jack_port_t* port : {c->in[ch], c->out[ch]}) {
        // JACK returns null for a port without connections; otherwise the list is ours to release
        // with jack_free.
        const char** peers = jack_port_get_connections(port);
        if (!peers) continue;
        const bool input = port == c->in[ch];
        for (const char** p = peers; *p; ++p) {
          s.connections.push_back(std::string(jack_port_name(port)) + (input ? " <- " : " -> ") + *p);
        }
        jack_free(peers);
      }
    }
  }
  s.medianCycleNs = MedianCycleNs(*times);
  return s;
}

}  // namespace tarn::service
