// tarnctl status and tarnctl config show.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/protocol/levels.h"
#include "driver/protocol/source_text.h"
#include "driver/tarnctl/arguments.h"
#include "driver/tarnctl/commands.h"
#include "driver/tarnctl/json.h"

namespace tarnctl {
namespace {

namespace proto = tarn::proto;

// Formats one packed word as left and right gain, each decoded on its own. The plus flag keeps the
// sign visible, so 6 and -3.5 read "+6.0 dB / -3.5 dB".
std::string GainText(std::uint32_t word) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%+.1f dB / %+.1f dB", proto::InputGainDb(proto::Left(word)),
                proto::InputGainDb(proto::Right(word)));
  return buf;
}

// Takes the word of one channel, not the packed pair, so callers split with Left and Right first.
// An empty result from OutputLevelDb means there is no finite level to print.
std::string LevelDb(std::uint16_t word) {
  const auto db = proto::OutputLevelDb(word);
  if (!db) return "silent";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%+.1f dB", *db);
  return buf;
}

// The first operand is wrapped in std::string because two string literals cannot be joined with +.
std::string MuteText(std::uint32_t word) {
  return std::string(proto::Muted(proto::Left(word)) ? "muted" : "on") + " / " +
         (proto::Muted(proto::Right(word)) ? "muted" : "on");
}

// The order of the tests decides the text. The no-monitoring value is taken out first, and a
// source outside the card's pairs becomes "input ?" instead of reaching PairName. If both flags
// are set, punch-in is named and record is not; with neither set the route is reported as
// "always".
std::string RouteText(std::uint32_t word) {
  const auto route = proto::DecodeRoute(word);
  if (route.source == proto::kNoMonitoring) return "no monitoring";
  std::string text = "input " + (route.source < proto::kPairsPerCard ? PairName(route.source) : "?");
  if (route.onPunch) return text + " at punch-in";
  if (route.onRec) return text + " on record";
  return text + " always";
}

// Writes one complete element of the "pairs" array and closes every object it opens, so the
// caller's array is still the open level on return. Raw words go out in hex next to their decoded
// values, which lets a reader check the decoding.
void PairJson(JsonWriter& j, int pair, const proto::PairSnapshot& s) {
  const auto route = proto::DecodeRoute(s.route);
  j.BeginObject().Value("pair", PairName(pair));
  j.BeginObject("in")
      .Value("gain", Hex(s.inGain))
      .Value("gain_db_left", proto::InputGainDb(proto::Left(s.inGain)))
      .Value("gain_db_right", proto::InputGainDb(proto::Right(s.inGain)))
      .Value("mute", Hex(s.inMute))
      .Value("peak_left", static_cast<long long>(s.inPeak[0]))
      .Value("peak_right", static_cast<long long>(s.inPeak[1]))
      .Value("recording", s.recording != 0)
      .Value("punch_in", s.punch != 0)
      .Value("audio_streams", static_cast<long long>(s.audioIn))
      .Value("source", proto::FormatSource(s.inSource))
      .Value("gain_writes", static_cast<long long>(s.deviceWrites[proto::kInGain]))
      .Value("mute_writes", static_cast<long long>(s.deviceWrites[proto::kInMute]))
      .EndObject();
  j.BeginObject("out").Value("level", Hex(s.outLevel));
  // std::pair deduces const char* for both keys although the two literals differ in length. The
  // elements thus share one type, which the braced list needs.
  for (const auto& [key, word] : {std::pair{"level_db_left", proto::Left(s.outLevel)},
                                  std::pair{"level_db_right", proto::Right(s.outLevel)}}) {
    // A silent channel has no decibel number, so its key is written as null. Both keys are present
    // either way, and a consumer must accept null as well as a number.
    if (const auto db = proto::OutputLevelDb(word)) {
      j.Value(key, *db);
    } else {
      j.Null(key);
    }
  }
  j.Value("mute", Hex(s.outMute))
      .Value("route", Hex(s.route))
      .Value("route_source", route.source == proto::kNoMonitoring ? std::string("none")
                                                                  : PairName(route.source))
      .Value("route_on_rec", route.onRec)
      .Value("route_on_punch", route.onPunch)
      .Value("peak_left", static_cast<long long>(s.outPeak[0]))
      .Value("peak_right", static_cast<long long>(s.outPeak[1]))
      .Value("audio_streams", static_cast<long long>(s.audioOut))
      .Value("playback", proto::FormatSource(s.outSource))
      .Value("level_writes", static_cast<long long>(s.deviceWrites[proto::kOutLevel]))
      .Value("mute_writes", static_cast<long long>(s.deviceWrites[proto::kOutMute]))
      .Value("route_writes", static_cast<long long>(s.deviceWrites[proto::kRoute]))
      .EndObject();
  j.EndObject();
}

// Indexed by the use number of the audio reply, so the order is part of the meaning: 0 is auto, 1
// is jack, 2 is none.
constexpr const char* kServerUse[] = {"auto", "jack", "none"};

// The bound 3 is the length of kServerUse and must change with it. A larger number from the
// service prints as "?".
const char* ServerUse(const proto::AudioStatusReply& a) { return a.use < 3 ? kServerUse[a.use] : "?"; }

// Splits the newline-separated connection text into lines. strnlen stops at the end of the array,
// so a text that fills it without a terminator is still read within bounds. "a\nb\n" gives "a" and
// "b" with no empty line after the last newline, and an empty text gives no lines.
std::vector<std::string> ConnectionLines(const proto::AudioStatusReply& a) {
  std::vector<std::string> lines;
  std::string text(a.connections, strnlen(a.connections, sizeof a.connections));
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    // Without a further newline end is npos, and the very large count that results is cut by
    // substr to the rest of the text.
    lines.push_back(text.substr(at, end - at));
    // Moves past the newline, or to the end of the text after an unterminated last line, which
    // ends the loop.
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Adds an "audio" member to the object that is open in the writer, so it has to be called before
// that object is closed. The figures are written even when no server is connected; "connected"
// tells whether they apply. Cycle times are cut to whole microseconds, so 1999 ns is given as 1.
void AudioJson(JsonWriter& j, const proto::AudioStatusReply& a) {
  j.BeginObject("audio")
      .Value("server_use", ServerUse(a))
      .Value("server", std::string(a.server, strnlen(a.server, sizeof a.server)))
      .Value("connected", a.connected != 0)
      .Value("rate", static_cast<long long>(a.rate))
      .Value("period", static_cast<long long>(a.period))
      .Value("xruns", static_cast<long long>(a.xruns))
      .Value("longest_cycle_us", static_cast<long long>(a.worstCycleNs / 1000))
      .Value("median_cycle_us", static_cast<long long>(a.medianCycleNs / 1000));
  j.BeginArray("connections");
  // Array elements have no name, hence the null key.
  for (const std::string& line : ConnectionLines(a)) j.Value(nullptr, line);
  j.EndArray().EndObject();
}

// Unlike the JSON form, this leaves out rate, period, cycle times and connections when no server
// is connected, and says what the cards play instead.
void PrintAudioText(const proto::AudioStatusReply& a) {
  const std::string server(a.server, strnlen(a.server, sizeof a.server));
  if (!a.connected) {
    std::cout << "audio server: none in use (Server=" << ServerUse(a) << "), the cards play their simulated sources\n";
    return;
  }
  std::cout << "audio server: \"" << server << "\" (Server=" << ServerUse(a) << "), " << a.rate << " Hz, "
            << a.period << " frames per cycle, " << a.xruns << " xrun(s), longest cycle "
            << a.worstCycleNs / 1000 << " us, median cycle " << a.medianCycleNs / 1000 << " us\n";
  for (const std::string& line : ConnectionLines(a)) std::cout << "  " << line << "\n";
}

// Builds the whole document in memory and prints it once at the end. "card_states" has an entry
// for each of the kMaxCards slots, while "card" lists only the first numCards, so the two arrays
// can differ in length.
void PrintStatusJson(const proto::SnapshotReply& s, const proto::AudioStatusReply& audio) {
  JsonWriter j;
  j.BeginObject().Value("driver_state", static_cast<long long>(s.hardware.driverState));
  j.BeginArray("card_states");
  for (int c = 0; c < proto::kMaxCards; ++c) j.Value(nullptr, static_cast<long long>(s.hardware.cardStates[c]));
  j.EndArray().Value("cards", static_cast<long long>(s.hardware.numCards))
      .Value("clients", static_cast<long long>(s.clients))
      .Value("removal_prepared", s.removalPrepared != 0)
      .Value("gigasampler_granularity", static_cast<long long>(s.gigaSampler[0]))
      .Value("gigasampler_latency", static_cast<long long>(s.gigaSampler[1]));
  j.BeginArray("card");
  // Cards are numbered from 1 in the output but from 0 in the mask and the arrays. With numCards 2
  // and presentMask 1, card 1 is present and card 2 is listed with present false.
  for (std::uint32_t c = 0; c < s.hardware.numCards; ++c) {
    j.BeginObject().Value("card", static_cast<long long>(c + 1))
        .Value("present", (s.hardware.presentMask & (1u << c)) != 0)
        .Value("devnode", Hex(s.hardware.devnodes[c]));
    j.BeginArray("pairs");
    for (int p = 0; p < proto::kPairsPerCard; ++p) PairJson(j, p, s.pairs[c][p]);
    j.EndArray().EndObject();
  }
  j.EndArray();
  // The root object is still open here; the audio part becomes its last member.
  AudioJson(j, audio);
  j.EndObject();
  std::cout << j.text() << "\n";
}

// Prints the same snapshot as PrintStatusJson, for reading rather than parsing. A value added to
// one form has to be added to the other by hand.
void PrintStatusText(const proto::SnapshotReply& s, const proto::AudioStatusReply& audio) {
  std::cout << "driver state " << s.hardware.driverState << ", card states";
  for (int c = 0; c < proto::kMaxCards; ++c) std::cout << " " << s.hardware.cardStates[c];
  std::cout << "\n" << s.hardware.numCards << " card(s), " << s.clients << " client(s)"
            << (s.removalPrepared ? ", removal prepared" : "") << "\n";
  std::cout << "GigaSampler in effect: granularity " << s.gigaSampler[0] << ", latency " << s.gigaSampler[1] << "\n";
  PrintAudioText(audio);
  for (std::uint32_t c = 0; c < s.hardware.numCards; ++c) {
    // A removed card still counts in numCards and keeps its lines; only its cleared bit marks it
    // as removed.
    const bool present = s.hardware.presentMask & (1u << c);
    std::cout << "card " << c + 1 << (present ? "" : " (removed)") << ", devnode "
              << Hex(s.hardware.devnodes[c]) << "\n";
    for (int p = 0; p < proto::kPairsPerCard; ++p) {
      const auto& x = s.pairs[c][p];
      std::cout << "  in  " << PairName(p) << "  gain " << Hex(x.inGain) << " (" << GainText(x.inGain)
                << ")  mute " << Hex(x.inMute) << " (" << MuteText(x.inMute) << ")  peaks "
                << x.inPeak[0] << " " << x.inPeak[1] << (x.recording ? "  recording" : "")
                << (x.punch ? "  punch-in" : "") << "  source " << proto::FormatSource(x.inSource)
                << "  written by programs: gain " << x.deviceWrites[proto::kInGain] << ", mute "
                << x.deviceWrites[proto::kInMute] << "\n";
      std::cout << "  out " << PairName(p) << "  level " << Hex(x.outLevel) << " ("
                << LevelDb(proto::Left(x.outLevel)) << " / " << LevelDb(proto::Right(x.outLevel))
                << ")  mute " << Hex(x.outMute) << " (" << MuteText(x.outMute) << ")  route "
                << Hex(x.route) << " (" << RouteText(x.route) << ")  peaks " << x.outPeak[0] << " "
                << x.outPeak[1] << (x.audioOut ? "  playing" : "") << "  playback "
                << proto::FormatSource(x.outSource)
                << "  written by programs: level " << x.deviceWrites[proto::kOutLevel] << ", mute "
                << x.deviceWrites[proto::kOutMute] << ", route " << x.deviceWrites[proto::kRoute] << "\n";
    }
  }
}

// Name and byte position of one 32-bit value in a raw configuration record, read with Field32.
struct Field {
  const char* name;
  std::size_t offset;
};
// Takes the printed name and the offset from the same member name, so the two cannot drift apart.
// Renaming a member of ConfigRecord therefore also renames the key that scripts see in the JSON
// output.
#define TARN_FIELD(name) {#name, offsetof(ConfigRecord, name)}
// The order here is the order of output in both forms. The Midi blocks are not in the table: the
// text form prints them separately, and the JSON form carries them only within "bytes".
constexpr Field kFields[] = {
    TARN_FIELD(QueryRemove),       TARN_FIELD(Master),         TARN_FIELD(RateMessages),
    TARN_FIELD(SyncPlay),          TARN_FIELD(SyncRec),        TARN_FIELD(SyncGroup),
    TARN_FIELD(SyncActive1),       TARN_FIELD(SyncActive2),    TARN_FIELD(WriteIsPlayCursor),
    TARN_FIELD(Latency),           TARN_FIELD(RestrictedRate), TARN_FIELD(RestrictedRes),
    TARN_FIELD(RestrictedDev),     TARN_FIELD(RestrictedDevIndex), TARN_FIELD(Kerning),
    TARN_FIELD(Preload),
};
#undef TARN_FIELD

// Copies the bytes instead of casting the pointer, because a byte buffer promises no alignment for
// a 32-bit read. The value is taken in the machine's own byte order, and all four bytes from
// offset on must lie inside the record.
std::int32_t Field32(const std::uint8_t* record, std::size_t offset) {
  std::int32_t v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}

// Two upper-case digits per byte without separators, so 0A and FF give "0AFF". The buffer needs
// room for the two digits and the terminator.
std::string HexBytes(const std::uint8_t* bytes, std::size_t size) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    out += buf;
  }
  return out;
}

}  // namespace

// Both replies are fetched before anything is printed, so a failed request throws without leaving
// half a report on the output. They are two separate requests, and the state may change between
// them.
int RunStatus(Session& session, const Args& args) {
  if (!args.empty()) throw UsageError("status takes no arguments");
  proto::SnapshotReply snapshot{};
  Session::Check(session.client().Snapshot(snapshot), "status");
  auto audio = std::make_unique<proto::AudioStatusReply>();
  Session::Check(session.client().AudioStatus(*audio), "status");
  if (session.json()) {
    PrintStatusJson(snapshot, *audio);
  } else {
    PrintStatusText(snapshot, *audio);
  }
  return 0;
}

// Prints the raw configuration records, for one card or for each slot. The index in "only" counts
// from 0, with -1 for no choice, and the output adds 1 again. Without an argument the slots that
// hold no card are printed too.
int RunConfigShow(Session& session, const Args& args) {
  if (args.size() > 1) throw UsageError("expected config show [CARD]");
  const int only = args.empty() ? -1 : ParseCard(args[0]);
  auto& client = session.client();
  // A card removed since the start keeps its record; a slot where no card was found has none.
  if (only >= 0) {
    proto::HardwareReply hw{};
    Session::Check(client.GetHardware(hw), "hardware");
    // The status passed is a constant error, so this Check throws whenever it is reached. It is
    // used for its message, "config show failed: no such card". The cast cannot wrap, as "only" is
    // not negative here.
    if (static_cast<std::uint32_t>(only) >= hw.numCards) Session::Check(proto::kNoSuchCard, "config show");
  }
  std::uint8_t block[proto::kConfigBlockSize] = {};
  // One request fetches the records of all slots; a single card is picked out afterwards in the
  // loop.
  Session::Check(client.Config(CFG_GETCONFIG, block, sizeof block), "getconfig");
  JsonWriter j;
  j.BeginArray();
  for (int c = 0; c < proto::kMaxCards; ++c) {
    if (only >= 0 && c != only) continue;
    // Records lie back to back, so the third card's begins at twice the record size.
    const std::uint8_t* record = block + c * proto::kConfigRecordSize;
    if (session.json()) {
      j.BeginObject().Value("card", static_cast<long long>(c + 1));
      for (const auto& f : kFields) j.Value(f.name, static_cast<long long>(Field32(record, f.offset)));
      j.Value("bytes", HexBytes(record, proto::kConfigRecordSize)).EndObject();
      continue;
    }
    std::cout << "card " << c + 1 << "\n";
    for (const auto& f : kFields) std::cout << "  " << f.name << " " << Field32(record, f.offset) << "\n";
    // Four blocks of 24 bytes from offset 120, at 120, 144, 168 and 192, ending before 216. These
    // numbers are written out here and must follow any change of the record's layout.
    for (int m = 0; m < 4; ++m) {
      std::cout << "  Midi[" << m << "] " << HexBytes(record + 120 + 24 * m, 24) << "\n";
    }
    std::cout << "  bytes " << HexBytes(record, proto::kConfigRecordSize) << "\n";
  }
  // The array is opened and closed in text mode as well but printed only for JSON. JSON output is
  // an array even when a single card was asked for.
  j.EndArray();
  if (session.json()) std::cout << j.text() << "\n";
  return 0;
}

}  // namespace tarnctl
