/*
 * Carries out most of tarnctl's subcommands and holds the table in which main finds them. A
 * handler checks the number of its arguments, parses them, makes its calls through
 * session.client() and passes the status to Session::Check, together with the word that names the
 * step. Success returns 0, while bad arguments and refused requests leave as exceptions that main
 * turns into messages and exit codes. Cards and pairs count from 0 inside the handlers and from 1
 * in what the user types and reads.
 */
#include "driver/tarnctl/commands.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "driver/protocol/levels.h"
#include "driver/protocol/source_text.h"
#include "driver/tarnctl/arguments.h"
#include "driver/tarnctl/devices.h"
#include "driver/tarnctl/json.h"
#include "driver/tarnctl/play.h"
#include "platform/user/messages.h"
#include "platform/user/session.h"

namespace tarnctl {
namespace {

namespace proto = tarn::proto;

// Both bounds are inclusive. Handlers call this before they index args, which keeps those accesses
// in range.
void Expect(const Args& args, std::size_t min, std::size_t max) {
  if (args.size() < min || args.size() > max) throw UsageError("wrong number of arguments");
}

proto::ValueKind ParseKind(const std::string& text) {
  // The names come from the protocol, so kinds must be numbered without gaps from 0 to kValueKinds
  // - 1. The message below lists them by hand and has to follow when a kind is added.
  for (int k = 0; k < proto::kValueKinds; ++k) {
    const auto kind = static_cast<proto::ValueKind>(k);
    if (text == proto::ValueKindName(kind)) return kind;
  }
  throw UsageError("kind '" + text + "' is not one of in-gain, in-mute, out-level, out-mute, route");
}

proto::Direction ParseDirection(const std::string& text) {
  if (text == "in") return proto::kIn;
  if (text == "out") return proto::kOut;
  throw UsageError("'" + text + "' is neither in nor out");
}

void PrintDone(Session& session, const std::string& what) {
  // Without --json a successful command stays silent, and exit code 0 is the only sign.
  if (session.json()) {
    std::cout << JsonWriter().BeginObject().Value("ok", true).Value("done", what).EndObject().text()
              << "\n";
  }
}

int Get(Session& session, const Args& args) {
  Expect(args, 3, 3);
  const auto kind = ParseKind(args[0]);
  const int card = ParseCard(args[1]), pair = ParsePair(args[2]);
  std::uint32_t value = 0;
  Session::Check(session.client().GetValue(card, pair, kind, value), "get");
  if (session.json()) {
    // The index goes back to the user's numbering: "1" was parsed to 0 and is shown as 1 again.
    std::cout << JsonWriter().BeginObject().Value("card", static_cast<long long>(card + 1))
                     .Value("pair", PairName(pair)).Value("kind", args[0]).Value("value", Hex(value))
                     .EndObject().text() << "\n";
  } else {
    std::cout << Hex(value) << "\n";
  }
  return 0;
}

int Set(Session& session, const Args& args) {
  Expect(args, 4, 4);
  const auto kind = ParseKind(args[0]);
  const int card = ParseCard(args[1]), pair = ParsePair(args[2]);
  const std::uint32_t value = ParseWord(args[3]);
  Session::Check(session.client().SetValue(card, pair, kind, value), "set");
  PrintDone(session, "set");
  return 0;
}

int Source(Session& session, const Args& args) {
  // There is no upper limit because the description of a source varies in length: in "1 1-2 in
  // tone 440 -6" the last three words go to ParseSource.
  if (args.size() < 4) throw UsageError("wrong number of arguments");
  const int card = ParseCard(args[0]), pair = ParsePair(args[1]);
  const auto direction = ParseDirection(args[2]);
  proto::SourceSpec spec{};
  std::string why;
  // The path is anchored only after the words have parsed, since || stops at the first failure,
  // and either step leaves its explanation in why. The directory handed over is tarnctl's own,
  // which another process need not share.
  if (!proto::ParseSource(Args(args.begin() + 3, args.end()), spec, &why) ||
      !proto::AnchorSourcePath(spec, std::filesystem::current_path(), &why)) {
    throw UsageError(why);
  }
  std::string reason;
  const std::int32_t status = session.client().SetSource(card, pair, direction, spec, &reason);
  // Singled out before the general check, so that the reason given by the service reaches the
  // user.
  if (status == proto::kBadSource) throw ServiceError("source failed: " + reason);
  Session::Check(status, "source");
  PrintDone(session, "source");
  return 0;
}

// Opens the pair for control, starts its meter, waits, reads the left and right peaks and closes
// again. The wait is 200 ms unless a count is given.
int Peaks(Session& session, const Args& args) {
  Expect(args, 3, 4);
  const int card = ParseCard(args[0]), pair = ParsePair(args[1]);
  const auto direction = ParseDirection(args[2]);
  const std::uint32_t ms = args.size() == 4 ? ParseCount(args[3]) : 200;
  const bool in = direction == proto::kIn;
  auto& client = session.client();
  std::uint32_t handle = 0;
  Session::Check(client.Open(direction, card, pair, proto::kControl, handle), "open");
  std::uint32_t peaks[2] = {0, 0};
  std::int32_t status = client.Message(handle, in ? DM_IN_METER_START : DM_OUT_METER_START,
                                       0, nullptr, nullptr, nullptr);
  // If the start fails, the wait and the read are skipped and status still holds that failure for
  // the check further down.
  if (status == proto::kOk) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    status = client.Message(handle, in ? DM_IN_METER_READ : DM_OUT_METER_READ, 0,
                            nullptr, peaks, nullptr);
  }
  // Closed before the status is checked, so the handle is given back even when metering failed.
  client.Close(handle);
  Session::Check(status, "metering");
  if (session.json()) {
    std::cout << JsonWriter().BeginObject().Value("left", static_cast<long long>(peaks[0]))
                     .Value("right", static_cast<long long>(peaks[1])).EndObject().text() << "\n";
  } else {
    std::cout << peaks[0] << " " << peaks[1] << "\n";
  }
  return 0;
}

// Shared body of record and punch, which differ only in the client call and in the word used for
// errors and output.
int RecordOrPunch(Session& session, const Args& args, bool punch) {
  Expect(args, 3, 3);
  const int card = ParseCard(args[0]), pair = ParsePair(args[1]);
  const bool on = ParseOnOff(args[2]);
  auto& client = session.client();
  Session::Check(punch ? client.SetPunch(card, pair, on) : client.SetRecord(card, pair, on),
                 punch ? "punch" : "record");
  PrintDone(session, punch ? "punch" : "record");
  return 0;
}

int Record(Session& session, const Args& args) { return RecordOrPunch(session, args, false); }
int Punch(Session& session, const Args& args) { return RecordOrPunch(session, args, true); }

int PostState(Session& session, const Args& args) {
  Expect(args, 3, 3);
  const int card = ParseCard(args[0]), pair = ParsePair(args[1]);
  // Read as hexadecimal even without a prefix, so "10" means 16.
  const std::uint32_t wParam = ParseWord(args[2]);
  Session::Check(session.client().PostState(card, pair, wParam), "post-state");
  PrintDone(session, "post-state");
  return 0;
}

int States(Session& session, const Args& args) {
  Expect(args, 5, 5);
  proto::StatesRequest states{ParseCode(args[0]), {}};
  // The driver's own code comes first, so card index 0 takes args[1]. The exact count demanded
  // above must stay one more than kMaxCards.
  for (int c = 0; c < proto::kMaxCards; ++c) states.cardStates[c] = ParseCode(args[1 + c]);
  Session::Check(session.client().SetStates(states), "states");
  PrintDone(session, "states");
  return 0;
}

// Copies the structure into plain bytes, the form in which BroadcastSystemMessage is given the
// data that goes with the event. The structure starts with its own size, as device broadcast
// headers do.
std::vector<BYTE> DevnodeHeader(std::uint32_t devnode) {
  const DEV_BROADCAST_DEVNODE header{sizeof(DEV_BROADCAST_DEVNODE), DBT_DEVTYP_DEVNODE, 0, devnode};
  const auto* bytes = reinterpret_cast<const BYTE*>(&header);
  return std::vector<BYTE>(bytes, bytes + sizeof header);
}

// Asks every program of the session whether the card may go, as the system does before a hot
// removal; only when nobody denies it does the card leave the hardware.
int Remove(Session& session, const Args& args) {
  Expect(args, 1, 1);
  const int card = ParseCard(args[0]);
  auto& client = session.client();
  proto::HardwareReply hw{};
  Session::Check(client.GetHardware(hw), "hardware");
  // The count is tested first, so the shift is made only for an index the hardware reports. Card
  // "3" is index 2 and needs bit 1 << 2, which is 4, in the mask.
  if (static_cast<std::uint32_t>(card) >= hw.numCards || !(hw.presentMask & (1u << card))) {
    throw ServiceError("card " + args[0] + " is not present");
  }
  const auto header = DevnodeHeader(hw.devnodes[card]);
  if (BroadcastSystemMessage(WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE, header).denied) {
    throw ServiceError("the removal of card " + args[0] + " was denied");
  }
  Session::Check(client.RemoveCard(card), "remove");
  // Sent after the removal has been checked, with the same header as the query, so that a program
  // can match the two by devnode.
  BroadcastSystemMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, header);
  PrintDone(session, "remove");
  return 0;
}

// fail CODE [CARD PAIR] [COUNT] [ERROR]
int Fail(Session& session, const Args& args) {
  Expect(args, 1, 5);
  // Until the optional words say otherwise, the fault applies to any card and pair, once, with
  // kMmError.
  proto::FaultRequest fault{ParseWord(args[0]), proto::kAnyCardOrPair, proto::kAnyCardOrPair, {},
                            1, proto::kMmError};
  std::size_t next = 1;
  // Only a pair name in third place makes the second word a card. "5 1 3-4 2" means card index 0,
  // pair index 1 and count 2, while in "5 2" the 2 is the count.
  if (args.size() >= 3 && IsPair(args[2])) {
    fault.card = static_cast<std::uint8_t>(ParseCard(args[1]));
    fault.pair = static_cast<std::uint8_t>(ParsePair(args[2]));
    next = 3;
  }
  if (next < args.size()) fault.count = ParseCount(args[next++]);
  if (next < args.size()) fault.error = ParseCode(args[next++]);
  // Catches words that found no place: in "5 1 2 3" the third word is no pair, so 1 is the count,
  // 2 the error, and 3 is left over.
  if (next != args.size()) throw UsageError("wrong arguments");
  Session::Check(session.client().InjectFault(fault), "fail");
  PrintDone(session, "fail");
  return 0;
}

int Config(Session& session, const Args& args) {
  if (args.empty() || args[0] != "show") throw UsageError("expected config show [CARD]");
  return RunConfigShow(session, Args(args.begin() + 1, args.end()));
}

// Stopping a service that is not running has nothing to do, and succeeds.
int Stop(Session& session, const Args& args) {
  Expect(args, 0, 0);
  try {
    // Passing false asks for a connection without starting the service, which would be pointless
    // just to stop it. Only this connection is inside the try, so a failure of the Stop call
    // itself is still reported.
    session.client(false);
  } catch (const ServiceError&) {
    if (!session.json()) std::cout << "the card service is not running\n";
    PrintDone(session, "stop");
    return 0;
  }
  Session::Check(session.client(false).Stop(), "stop");
  PrintDone(session, "stop");
  return 0;
}

}  // namespace

const std::vector<Command>& Commands() {
  // Built on the first call and kept until the program ends, so references to it stay valid. main
  // compares the first word with name and prints usage after a UsageError; the general help lists
  // the entries in this order.
  static const std::vector<Command> commands = {
      {"status", "status", RunStatus},
      {"devices", "devices", RunDevices},
      {"get", "get KIND CARD PAIR", Get},
      {"set", "set KIND CARD PAIR VALUE", Set},
      {"source", "source CARD PAIR in|out tone HZ DBFS | noise DBFS | silence | program | file PATH",
       Source},
      {"peaks", "peaks CARD PAIR in|out [MS]", Peaks},
      {"play", "play CARD PAIR [SECONDS] [tone HZ DBFS | file PATH]", RunPlay},
      {"record", "record CARD PAIR on|off", Record},
      {"punch", "punch CARD PAIR on|off", Punch},
      {"post-state", "post-state CARD PAIR WPARAM", PostState},
      {"states", "states DRIVER S1 S2 S3 S4", States},
      {"remove", "remove CARD", Remove},
      {"fail", "fail CODE [CARD PAIR] [COUNT] [ERROR]", Fail},
      {"config", "config show [CARD]", Config},
      {"stop", "stop", Stop},
  };
  return commands;
}

}  // namespace tarnctl
