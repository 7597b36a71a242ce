/*
 * Answers the requests of the card service's clients and keeps the state behind them: open
 * handles, mixer values, meters, notifications and faults. Handle passes a request to Dispatch,
 * which decodes it and calls its handler, and then publishes the state to the live audio and the
 * meter maps. Each handle belongs to one client, and ClientGone must be called to release what a
 * client still holds. Code that changes a pair's values, input state or source calls CatchUpMeters
 * first, so that frames already past are measured with the old state. Mixer changes are marked per
 * card and written by SaveMixer, either at once or later.
 */
#include "driver/service/card_service.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "driver/service/mixer_store.h"

namespace tarn::service {
namespace {

// A meter not read for longer than this reports the peaks of its last second only.
constexpr std::uint64_t kMaxMeterBacklog = kSampleRate;
// A stream's queue of samples not yet played, in frames of the card.
constexpr std::uint64_t kMaxQueuedFrames = std::uint64_t{proto::kMaxQueuedMs} * kSampleRate / 1000;
// Status shows the peaks of this many most recent frames.
constexpr std::uint64_t kLiveWindow = kSampleRate / 20;

// The reply is the record's bytes as they lie in memory, so T must be a plain record without
// pointers or owning members.
template <typename T>
std::vector<std::uint8_t> Bytes(const T& record) {
  std::vector<std::uint8_t> out(sizeof(T));
  std::memcpy(out.data(), &record, sizeof(T));
  return out;
}

std::vector<std::uint8_t> Status(std::int32_t status) { return Bytes(proto::StatusReply{status}); }

std::vector<std::uint8_t> MessageStatus(std::int32_t status) {
  return Bytes(proto::MessageReply{status, 0, {}});
}

// Size is not checked against reply.data; callers here pass at most 8 bytes, two peaks or one slot
// count.
std::vector<std::uint8_t> MessageData(const void* data, std::uint32_t size) {
  proto::MessageReply reply{proto::kOk, size, {}};
  std::memcpy(reply.data, data, size);
  return Bytes(reply);
}

// Which value a set or get message concerns, and in which direction it must arrive.
struct ValueMessage {
  std::uint32_t message;
  proto::Direction direction;
  proto::ValueKind kind;
  // True when param1 becomes the new value, false when the present value is sent back.
  bool set;
};
constexpr ValueMessage kValueMessages[] = {
    {WODM_GETVOLUME, proto::kOut, proto::kOutLevel, false},
    {WODM_SETVOLUME, proto::kOut, proto::kOutLevel, true},
    {DM_OUT_GET_MUTE, proto::kOut, proto::kOutMute, false},
    {DM_OUT_SET_MUTE, proto::kOut, proto::kOutMute, true},
    {DM_OUT_GET_ROUTE, proto::kOut, proto::kRoute, false},
    {DM_OUT_SET_ROUTE, proto::kOut, proto::kRoute, true},
    {DM_IN_GET_GAIN, proto::kIn, proto::kInGain, false},
    {DM_IN_SET_GAIN, proto::kIn, proto::kInGain, true},
    {DM_IN_GET_MUTE, proto::kIn, proto::kInMute, false},
    {DM_IN_SET_MUTE, proto::kIn, proto::kInMute, true},
};

struct MeterMessage {
  std::uint32_t start, stop, read, notifyAdd, notifyRemove;
};
// Indexed by Direction, so the input messages must stay first and the output messages second.
constexpr MeterMessage kMeterMessages[2] = {
    {DM_IN_METER_START, DM_IN_METER_STOP, DM_IN_METER_READ,
     DM_IN_NOTIFY_ADD, DM_IN_NOTIFY_REMOVE},
    {DM_OUT_METER_START, DM_OUT_METER_STOP, DM_OUT_METER_READ,
     DM_OUT_NOTIFY_ADD, DM_OUT_NOTIFY_REMOVE},
};

// Input gain and input mute have no notification of their own; the 0 they get here makes
// SetMixerValue skip the firing.
std::uint16_t NotifyKindOf(proto::ValueKind kind) {
  switch (kind) {
    case proto::kOutLevel: return NOTIFY_OUT_LEVEL;
    case proto::kOutMute: return NOTIFY_OUT_MUTE;
    case proto::kRoute: return NOTIFY_ROUTE;
    default: return 0;
  }
}

// The source pair is the high word: 0xFFFF0000 has source 0xFFFF, which names no pair and is
// allowed. The low word is not checked.
bool ValidRoute(std::uint32_t route) {
  const std::uint16_t source = static_cast<std::uint16_t>(route >> 16);
  return source < proto::kPairsPerCard || source == 0xFFFF;
}

}  // namespace

// A span of 1.5 s gives kSampleRate for the whole second plus 500000000 * kSampleRate /
// 1000000000, half as much again. The span must not be negative, as the cast would make it a huge
// count.
std::uint64_t FramesIn(std::chrono::nanoseconds span) {
  constexpr std::uint64_t kNsPerSecond = 1000000000;
  const auto ns = static_cast<std::uint64_t>(span.count());
  // Whole seconds apart: nanoseconds times the rate would overflow after some 100 hours.
  return ns / kNsPerSecond * kSampleRate + ns % kNsPerSecond * kSampleRate / kNsPerSecond;
}

// Frame 0 is the moment of this call. The steady clock does not go back when the system time is
// set, which the meters need because they compare and subtract frame numbers.
FrameClock SteadyFrameClock() {
  return [epoch = std::chrono::steady_clock::now()] { return FramesIn(std::chrono::steady_clock::now() - epoch); };
}

// All configured cards start present: two cards give (1 << 2) - 1, binary 11. Configuration and
// mixer values are loaded here, so the first request already sees the stored state.
CardService::CardService(const HardwareConfig& hw, std::ostream& errors, FrameClock clock)
    : hw_(hw),
      driverState_(hw.driverState),
      presentMask_((1u << hw.cards) - 1),
      analog_(hw, errors),
      live_(hw.audioServer, errors),
      config_(LoadConfigBlock(errors)),
      clock_(std::move(clock)),
      errors_(errors) {
  for (int c = 0; c < proto::kMaxCards; ++c) cardStates_[c] = c < hw.cards ? hw.cardStates[c] : 0;
  onTheFly_[0] = ReadInt32(config_.data() + kKerningOffset);
  onTheFly_[1] = ReadInt32(config_.data() + kPreloadOffset);
  MixerTable table;
  LoadMixer(table, errors);
  for (int c = 0; c < proto::kMaxCards; ++c) {
    for (int p = 0; p < proto::kPairsPerCard; ++p) {
      // A route read from the file gets the same check as one set by a request. A bad one falls
      // back to the default, and the card's other values are kept.
      if (!ValidRoute(table[c][p].values[proto::kRoute])) {
        errors << kMixerIni << ": invalid route of card " << c + 1 << " ignored\n";
        table[c][p].values[proto::kRoute] = MixerValues{}.values[proto::kRoute];
      }
      analog_.pair(c, p).mixer = table[c][p];
    }
  }
}

std::uint64_t CardService::Now() const { return clock_(); }

// The range is tested before the shift, because shifting by a negative or too large number is
// undefined. A removed card fails on the mask although its number is still in range.
bool CardService::CardPresent(int card) const {
  return card >= 0 && card < hw_.cards && (presentMask_ & (1u << card)) != 0;
}

bool CardService::PairValid(int card, int pair) const {
  return CardPresent(card) && pair >= 0 && pair < proto::kPairsPerCard;
}

std::vector<std::uint8_t> CardService::Handle(ClientId client, const proto::Frame& request) {
  // The client is counted before the version check, so one refused for its version also counts
  // until ClientGone.
  clients_.insert(client);
  if (request.header.version != proto::kVersion) return Status(proto::kBadVersion);
  Reply reply = Dispatch(client, static_cast<proto::Op>(request.header.op), request.payload);
  // Done after each dispatched request, whether it changed anything or not, so the handlers need
  // not publish. ClientGone does not pass here and publishes itself.
  live_.Publish(analog_, presentMask_);
  UpdateMeterMapFlags();
  return reply;
}

// A removed card and an armed meter-read fault are answered by OnMessage, not by the peaks in the
// map. The flag is therefore worked out again after each dispatched request, as that request may
// have removed a card or added or used up a fault.
void CardService::UpdateMeterMapFlags() {
  for (int card = 0; card < hw_.cards; ++card) {
    meterMaps_.SetAskService(card, !CardPresent(card) || faults_.Armed(DM_IN_METER_READ, card) ||
                                       faults_.Armed(DM_OUT_METER_READ, card));
  }
}

bool CardService::ConnectLive(std::string* why) { return live_.Connect(analog_, presentMask_, why); }

namespace {

// Decodes the payload as Request and hands it to the handler, or answers kBadRequest.
template <typename Request, typename Handler>
std::vector<std::uint8_t> With(const std::vector<std::uint8_t>& payload, Handler&& handler) {
  Request r;
  if (!proto::DecodeRecord(payload, r)) return Status(proto::kBadRequest);
  return handler(r);
}

}  // namespace

CardService::Reply CardService::Dispatch(ClientId client, proto::Op op,
                                         const std::vector<std::uint8_t>& payload) {
  using proto::Op;
  // Operations without a record accept only an empty payload, so stray bytes are refused here as
  // With refuses a payload it cannot decode.
  const bool empty = payload.empty();
  switch (op) {
    case Op::Hello: return With<proto::HelloRequest>(payload, [&](auto&) { return OnHello(); });
    case Op::GetHardware: return empty ? OnHardware() : Status(proto::kBadRequest);
    case Op::Config: return With<proto::ConfigRequest>(payload, [&](auto& r) { return OnConfig(r); });
    case Op::Open:
      return With<proto::OpenRequest>(payload, [&](auto& r) { return OnOpen(client, r); });
    case Op::Close:
      return With<proto::HandleRequest>(payload, [&](auto& r) { return OnClose(client, r); });
    case Op::Message:
      return With<proto::MessageRequest>(payload, [&](auto& r) { return OnMessage(client, r); });
    case Op::Snapshot: return empty ? OnSnapshot() : Status(proto::kBadRequest);
    case Op::AudioStatus: return empty ? OnAudioStatus() : Status(proto::kBadRequest);
    case Op::GetValue:
      return With<proto::ValueRequest>(payload, [&](auto& r) { return OnGetValue(r); });
    case Op::SetValue:
      return With<proto::ValueRequest>(payload, [&](auto& r) { return OnSetValue(r); });
    case Op::SetSource:
      return With<proto::SourceRequest>(payload, [&](auto& r) { return OnSetSource(r); });
    case Op::SetRecord:
      return With<proto::FlagRequest>(payload, [&](auto& r) { return OnRecordOrPunch(r, false); });
    case Op::SetPunch:
      return With<proto::FlagRequest>(payload, [&](auto& r) { return OnRecordOrPunch(r, true); });
    case Op::PostState:
      return With<proto::PostStateRequest>(payload, [&](auto& r) { return OnPostState(r); });
    case Op::SetStates:
      return With<proto::StatesRequest>(payload, [&](auto& r) { return OnSetStates(r); });
    case Op::RemoveCard:
      return With<proto::CardRequest>(payload, [&](auto& r) { return OnRemoveCard(r); });
    case Op::InjectFault:
      return With<proto::FaultRequest>(payload, [&](auto& r) { return OnInjectFault(r); });
    case Op::ReadMeters:
      return With<proto::ReadMetersRequest>(payload, [&](auto& r) { return OnReadMeters(client, r); });
    case Op::Play:
      return With<proto::PlayRequest>(payload, [&](auto& r) { return OnPlay(client, r); });
    case Op::ResetPlay:
      return With<proto::HandleRequest>(payload, [&](auto& r) { return OnResetPlay(client, r); });
    case Op::Stop:
      if (!empty) return Status(proto::kBadRequest);
      // The stop stands even when saving fails. SaveMixer is called directly because StoreOrDefer
      // could put the last changes off.
      stopRequested_ = true;
      return Status(SaveMixer());  // the caller learns what could not be kept
    default: return Status(proto::kUnknownOp);
  }
}

CardService::Reply CardService::OnHello() {
  return Bytes(proto::HelloReply{proto::kOk, static_cast<std::uint32_t>(getpid()), proto::kVersion});
}

proto::HardwareReply CardService::HardwareNow() const {
  proto::HardwareReply hw{};
  hw.driverState = driverState_;
  std::copy(std::begin(cardStates_), std::end(cardStates_), hw.cardStates);
  // The count includes removed cards, and only the mask tells them apart: with two cards and the
  // first one removed this is 2 with mask binary 10.
  hw.numCards = static_cast<std::uint32_t>(hw_.cards);
  hw.presentMask = presentMask_;
  std::copy(std::begin(hw_.devnodes), std::end(hw_.devnodes), hw.devnodes);
  hw.foreignDevice = hw_.foreignDevice;
  return hw;
}

CardService::Reply CardService::OnHardware() { return Bytes(HardwareNow()); }

bool CardService::AudioOpen() const {
  return std::any_of(handles_.begin(), handles_.end(),
                     [](const auto& h) { return h.second.mode == proto::kAudio; });
}

CardService::Reply CardService::OnConfig(const proto::ConfigRequest& request) {
  // This check must come first: the copies below take their length from the request or from the
  // block and do not look at it again.
  if (request.size != proto::ConfigBlockSize(request.code)) return Status(proto::kBadRequest);
  proto::ConfigReply reply{proto::kOk, request.size, {}};
  // The reply starts as a copy of the request, so the codes that only set something send the block
  // back as it came.
  std::memcpy(reply.data, request.data, request.size);
  switch (request.code) {
    case CFG_GETSTATES:
      WriteInt32(reply.data, driverState_);
      for (int c = 0; c < proto::kMaxCards; ++c) WriteInt32(reply.data + offsetof(StateArray, CardStates) + 4 * c, cardStates_[c]);
      break;
    case CFG_RECONFIGURABLE:
      WriteInt32(reply.data, AudioOpen() ? 0 : 1);
      break;
    case CFG_GETCONFIG:
      std::memcpy(reply.data, config_.data(), config_.size());
      break;
    case CFG_SETCONFIG:
      std::memcpy(config_.data(), request.data, config_.size());
      // Preparing a removal is a field of the configuration block, so a later block without it
      // takes the preparation back; OnRemoveCard clears it too.
      removalPrepared_ = ReadInt32(config_.data() + kQueryRemoveOffset) != 0;
      if (!SaveConfigBlock(config_)) errors_ << "cannot store the configuration in system.ini\n";
      break;
    case CFG_SETCONFIG_ONTHEFLY:
      // These two values are kept apart from config_: CFG_GETCONFIG still returns the block as
      // last set, and the next start reads them from the stored configuration again.
      onTheFly_[0] = ReadInt32(request.data + kOnTheFlyKerningOffset);
      onTheFly_[1] = ReadInt32(request.data + kOnTheFlyPreloadOffset);
      break;
  }
  return Bytes(reply);
}

CardService::Reply CardService::OnOpen(ClientId client, const proto::OpenRequest& r) {
  proto::OpenReply reply{proto::kOk, 0};
  // Direction and mode are checked first because they are cast to their enums below, and the pair
  // before the fault and the stream count because both lookups use it.
  if (r.direction > proto::kOut || r.mode > proto::kAudio) {
    reply.status = proto::kMmInvalParam;
  } else if (!PairValid(r.card, r.pair)) {
    reply.status = proto::kMmBadDeviceId;
  } else if (auto fault = faults_.Take(proto::DRV_MSG_OPEN, r.card, r.pair)) {
    reply.status = *fault;
  } else if (r.mode == proto::kAudio && r.direction == proto::kOut &&
             analog_.pair(r.card, r.pair).audioOut >= proto::kMaxStreamsPerPair) {
    reply.status = proto::kMmAllocated;  // each stream holds a queue of samples
  } else {
    const auto direction = static_cast<proto::Direction>(r.direction);
    const auto mode = static_cast<proto::OpenMode>(r.mode);
    // Numbers count up instead of filling gaps, so the number of a closed handle does not soon
    // name another device.
    reply.handle = nextHandle_++;
    handles_.emplace(reply.handle, OpenHandle{client, direction, r.card, r.pair, mode});
    // An input stream can turn recording on and goes through ChangeInputState, which catches up
    // the meters and notifies. An output stream is only counted, for the limit above and the
    // snapshot.
    if (mode == proto::kAudio && direction == proto::kIn) {
      ChangeInputState(r.card, r.pair, [](PairState& s) { ++s.audioIn; });
    } else if (mode == proto::kAudio) {
      ++analog_.pair(r.card, r.pair).audioOut;
    }
  }
  return Bytes(reply);
}

// The order matters: the handle stops metering first, then its stream ends while the entry still
// exists, and the erase comes last because h refers into the map. The iterator is invalid
// afterwards.
void CardService::CloseHandle(std::map<std::uint32_t, OpenHandle>::iterator it) {
  OpenHandle& h = it->second;
  if (h.metering) StopMeter(h);
  if (h.mode == proto::kAudio && h.direction == proto::kIn) {
    ChangeInputState(h.card, h.pair, [](PairState& s) { --s.audioIn; });
  } else if (h.mode == proto::kAudio) {
    StopPlaying(it->first, h);  // a closed stream stops at once
    --analog_.pair(h.card, h.pair).audioOut;
  }
  handles_.erase(it);
}

CardService::Reply CardService::OnClose(ClientId client, const proto::HandleRequest& r) {
  auto it = handles_.find(r.handle);
  // Another client's handle gets the same answer as an unknown one.
  if (it == handles_.end() || it->second.client != client) return Status(proto::kMmInvalHandle);
  // An injected fault leaves the handle open, so the client can try to close it again.
  if (auto fault = faults_.Take(proto::DRV_MSG_CLOSE, it->second.card, it->second.pair)) {
    return Status(*fault);
  }
  CloseHandle(it);
  return Status(proto::kOk);
}

void CardService::ClientGone(ClientId client) {
  clients_.erase(client);
  // Registrations go first, because closing an input stream below may fire an input state
  // notification, which must not go to this client.
  notifications_.RemoveClient(client);
  for (auto it = handles_.begin(); it != handles_.end();) {
    // CloseHandle erases the entry, so the next position is taken before; erasing from a map
    // leaves the other iterators valid.
    auto next = std::next(it);
    if (it->second.client == client) CloseHandle(it);
    it = next;
  }
  live_.Publish(analog_, presentMask_);
}

// Peaks from the live audio are used when there are any; from and now matter only for the
// simulated signal.
Peaks CardService::MeterPeaks(proto::Direction direction, int card, int pair, std::uint64_t from, std::uint64_t now) {
  if (auto live = live_.TakePeaks(direction, card, pair)) return *live;
  return analog_.Measure(direction, card, pair, from, now);
}

CardService::MeterPoint& CardService::Point(proto::Direction direction, int card, int pair) {
  return meters_[direction][card][pair];
}

// Every active meter of the card takes the peaks of the frames since it last caught up, computed
// with the values that were in force for them.
// The same peaks go to the card's meter map as one slot, while any of its pairs meters.
void CardService::CatchUpMeters(int card) {
  const std::uint64_t now = Now();
  MeterMaps::Peaks slot{};
  bool metering = false;
  for (int d = 0; d < 2; ++d) {
    for (int p = 0; p < proto::kPairsPerCard; ++p) {
      MeterPoint& point = meters_[d][card][p];
      metering = metering || point.active > 0;
      // A pair without a running meter is not rendered, and neither are frames already covered by
      // a call at the same moment. Their peaks stay 0 in the slot.
      if (point.active > 0 && point.advancedTo < now) {
        // A meter last advanced at frame 0 and read at 5 * kSampleRate starts from 4 *
        // kSampleRate. The inner min keeps the unsigned subtraction from wrapping during the first
        // second.
        const std::uint64_t from = std::max(point.advancedTo, now - std::min(now, kMaxMeterBacklog));
        const Peaks peaks = MeterPeaks(static_cast<proto::Direction>(d), card, p, from, now);
        std::copy(peaks.begin(), peaks.end(), slot[d][p]);
        // The pair is measured once and the result merged into each handle metering it, so several
        // readers keep their own maximum.
        for (auto& [id, h] : handles_) {
          if (!h.metering || h.direction != d || h.card != card || h.pair != p) continue;
          h.peaks[0] = std::max(h.peaks[0], peaks[0]);
          h.peaks[1] = std::max(h.peaks[1], peaks[1]);
        }
      }
      // Idle pairs move on too, so a meter started later does not take in frames from before its
      // start.
      point.advancedTo = now;
    }
  }
  if (metering) meterMaps_.Write(card, slot);
}

bool CardService::Metering() const {
  for (const auto& direction : meters_)
    for (const auto& card : direction)
      for (const MeterPoint& point : card)
        if (point.active > 0) return true;
  return false;
}

// Removed cards are passed over here; OnRemoveCard caught them up before it cleared their bit.
void CardService::CatchUpAllMeters() {
  for (int card = 0; card < hw_.cards; ++card) {
    if (CardPresent(card)) CatchUpMeters(card);
  }
}

void CardService::StartMeter(OpenHandle& handle) {
  if (handle.metering) return;
  // Catching up before the count rises moves the pair to the present frame, so the new meter
  // begins here. The test above keeps a repeated start from counting twice or clearing the peaks.
  CatchUpMeters(handle.card);
  handle.metering = true;
  handle.peaks = {};
  ++Point(handle.direction, handle.card, handle.pair).active;
}

// The test keeps active in step with the handles that meter, even when a stop comes twice. No
// catch-up is needed, since a stopped handle's peaks can no longer be read.
void CardService::StopMeter(OpenHandle& handle) {
  if (!handle.metering) return;
  handle.metering = false;
  --Point(handle.direction, handle.card, handle.pair).active;
}

// Returns the largest peaks since this handle's last read and starts again from 0: after 900 and
// then 400 the answer is 900. Other handles on the same pair keep theirs.
Peaks CardService::ReadMeter(OpenHandle& handle) {
  CatchUpMeters(handle.card);
  const Peaks peaks = handle.peaks;
  handle.peaks = {};
  return peaks;
}

CardService::Reply CardService::OnMessage(ClientId client, const proto::MessageRequest& r) {
  auto it = handles_.find(r.handle);
  if (it == handles_.end() || it->second.client != client) return MessageStatus(proto::kMmInvalHandle);
  OpenHandle& h = it->second;
  // A handle outlives its card: after OnRemoveCard it stays in the map and can be closed, but each
  // message gets this answer.
  if (!CardPresent(h.card)) return MessageStatus(proto::kMmNoDriver);
  if (auto fault = faults_.Take(r.message, h.card, h.pair)) return MessageStatus(*fault);

  for (const auto& v : kValueMessages) {
    // A value message sent to a handle of the other direction matches no entry and falls through
    // to the checks below.
    if (v.message != r.message || v.direction != h.direction) continue;
    if (v.set) {
      // Only this path counts; OnSetValue changes the same values without touching deviceWrites.
      ++analog_.pair(h.card, h.pair).deviceWrites[v.kind];
      return MessageStatus(SetMixerValue(h.card, h.pair, v.kind, r.param1));
    }
    const std::uint32_t value = analog_.pair(h.card, h.pair).mixer.values[v.kind];
    return MessageData(&value, sizeof value);
  }
  const MeterMessage& m = kMeterMessages[h.direction];
  if (r.message == m.start) {
    StartMeter(h);
    // Where a reader of the card's meter map starts: the slots so far hold nothing of this handle's.
    const std::uint64_t written = meterMaps_.Written(h.card);
    return MessageData(&written, sizeof written);
  }
  if (r.message == m.stop) {
    StopMeter(h);
    return MessageStatus(proto::kOk);
  }
  if (r.message == m.read) {
    // A handle that was never started gets an error rather than peaks of 0, which would look like
    // silence.
    if (!h.metering) return MessageStatus(proto::kMmError);
    const Peaks peaks = ReadMeter(h);
    return MessageData(peaks.data(), sizeof peaks);
  }
  if (r.message == m.notifyAdd) {
    NotifyRecord record;
    std::memcpy(&record, r.record, sizeof record);
    const bool inputKind = record.EventMask == NOTIFY_INPUT_STATE;
    // The input state can be watched only on an input handle and the other kinds only on an output
    // handle: NOTIFY_OUT_LEVEL on an input handle is an invalid parameter.
    if (!NotificationTable::KnownKind(record.EventMask) || inputKind != (h.direction == proto::kIn)) {
      return MessageStatus(proto::kMmInvalParam);
    }
    notifications_.Add(client, r.param1, h.card, h.pair, record);
    return MessageStatus(proto::kOk);
  }
  if (r.message == m.notifyRemove) {
    return MessageStatus(notifications_.Remove(client, r.param1) ? proto::kOk : proto::kMmInvalParam);
  }
  if (r.message == DM_OUT_GET_DEVNODE && h.direction == proto::kOut) {
    return MessageData(&hw_.devnodes[h.card], sizeof(std::uint32_t));
  }
  return MessageStatus(proto::kMmNotSupported);
}

// Each handle is read exactly as its own read message would be: same checks, same faults.
CardService::Reply CardService::OnReadMeters(ClientId client, const proto::ReadMetersRequest& r) {
  // The count is used as an index into both the handles and the readings, so it is limited before
  // the loop.
  if (r.count > proto::kMaxMeterReads) return Status(proto::kBadRequest);
  proto::ReadMetersReply reply{proto::kOk, r.count, {}};
  for (std::uint32_t i = 0; i < r.count; ++i) {
    proto::MessageRequest read{r.handles[i], 0, 0, 0, {}, {}};
    auto it = handles_.find(read.handle);
    // The read message differs by direction. For an unknown handle either would do, as OnMessage
    // refuses the handle before it looks at the message.
    read.message = kMeterMessages[it != handles_.end() ? it->second.direction : proto::kIn].read;
    proto::MessageReply one{};
    const Reply bytes = OnMessage(client, read);
    std::memcpy(&one, bytes.data(), std::min(bytes.size(), sizeof one));
    reply.readings[i].status = one.status;
    // A failed reading keeps peaks of 0 and its own status, while the reply as a whole stays kOk.
    if (one.status == proto::kOk) std::memcpy(reply.readings[i].peaks, one.data, sizeof reply.readings[i].peaks);
  }
  return Bytes(reply);
}

CardService::Reply CardService::OnPlay(ClientId client, const proto::PlayRequest& r) {
  auto it = handles_.find(r.handle);
  if (it == handles_.end() || it->second.client != client || it->second.direction != proto::kOut ||
      it->second.mode != proto::kAudio) {
    return Bytes(proto::PlayReply{proto::kMmInvalHandle, 0});
  }
  if (r.frames == 0 || r.frames > proto::kMaxPlayFrames || r.rate < 8000 || r.rate > 96000) {
    return Bytes(proto::PlayReply{proto::kBadRequest, 0});
  }
  OpenHandle& h = it->second;
  if (!CardPresent(h.card)) return Bytes(proto::PlayReply{proto::kMmNoDriver, 0});
  // When the live audio takes the block its answer is final, and nothing is queued for the
  // simulation.
  if (auto live = live_.Play(h.card, h.pair, r)) return Bytes(*live);
  const std::uint64_t now = Now();
  // The block follows what this handle has already queued, or starts now when that has run out.
  const std::uint64_t start = std::max(now, h.queuedUntil);
  // The limit is on the whole queue including this block. A refusal reports how long the queue
  // still plays without it: half of kSampleRate frames is 500 ms.
  if (start + PlayedStream::FramesOf(r) - now > kMaxQueuedFrames) {
    return Bytes(proto::PlayReply{proto::kMmNoMem, static_cast<std::uint32_t>((start - now) * 1000 / kSampleRate)});
  }
  PlayedStream& played = analog_.pair(h.card, h.pair).played;
  // The meters look back no further than kMaxMeterBacklog, so older samples can go. This keeps the
  // history from growing while a program plays on.
  played.Forget(now - std::min(now, kMaxMeterBacklog));
  h.queuedUntil = played.Queue(r.handle, start, r);
  const auto doneInMs = static_cast<std::uint32_t>((h.queuedUntil - now) * 1000 / kSampleRate);
  return Bytes(proto::PlayReply{proto::kOk, doneInMs});
}

void CardService::StopPlaying(std::uint32_t id, OpenHandle& handle) {
  live_.StopStream(id);
  // Samples heard until now must reach the meters before Drop takes the rest away. Setting
  // queuedUntil back to now lets the next block start at once instead of after the dropped ones.
  CatchUpMeters(handle.card);
  const std::uint64_t now = Now();
  analog_.pair(handle.card, handle.pair).played.Drop(id, now);
  handle.queuedUntil = now;
}

CardService::Reply CardService::OnResetPlay(ClientId client, const proto::HandleRequest& r) {
  auto it = handles_.find(r.handle);
  if (it == handles_.end() || it->second.client != client || it->second.direction != proto::kOut ||
      it->second.mode != proto::kAudio) {
    return Status(proto::kMmInvalHandle);
  }
  StopPlaying(it->first, it->second);
  return Status(proto::kOk);
}

std::int32_t CardService::SetMixerValue(int card, int pair, proto::ValueKind kind,
                                        std::uint32_t value) {
  if (kind == proto::kRoute && !ValidRoute(value)) return proto::kMmInvalParam;
  std::uint32_t& slot = analog_.pair(card, pair).mixer.values[kind];
  // Setting the value already in force neither notifies nor stores.
  if (slot == value) return proto::kOk;
  // Must come before the assignment, or the frames since the last catch-up would be measured with
  // the new value.
  CatchUpMeters(card);
  slot = value;
  dirtyCards_ |= 1u << card;
  if (const std::uint16_t notifyKind = NotifyKindOf(kind)) {
    notifications_.Fire(notifyKind, card, pair, 0, sink_);
  }
  // The status tells only whether the change could be kept; the value is in force and the
  // notification fired even when storing fails.
  return StoreOrDefer();
}

// Listeners hear only of a change in the state bits: with the record flag already on, opening an
// audio stream leaves recording() true and fires nothing. The catch-up comes before the change
// because recording and punch-in can switch monitoring.
void CardService::ChangeInputState(int card, int pair,
                                   const std::function<void(PairState&)>& change) {
  PairState& s = analog_.pair(card, pair);
  const std::uint32_t before = s.stateBits();
  CatchUpMeters(card);
  change(s);
  if (s.stateBits() != before) {
    notifications_.Fire(NOTIFY_INPUT_STATE, card, pair, s.stateBits(), sink_);
  }
}

CardService::Reply CardService::OnGetValue(const proto::ValueRequest& r) {
  if (!PairValid(r.card, r.pair)) return Bytes(proto::ValueReply{proto::kNoSuchCard, 0});
  // Kind is used as an index into the values, so it is checked even for a read.
  if (r.kind >= proto::kValueKinds) return Bytes(proto::ValueReply{proto::kBadRequest, 0});
  return Bytes(proto::ValueReply{proto::kOk, analog_.pair(r.card, r.pair).mixer.values[r.kind]});
}

CardService::Reply CardService::OnSetValue(const proto::ValueRequest& r) {
  if (!PairValid(r.card, r.pair)) return Status(proto::kNoSuchCard);
  if (r.kind >= proto::kValueKinds) return Status(proto::kBadRequest);
  return Status(SetMixerValue(r.card, r.pair, static_cast<proto::ValueKind>(r.kind), r.value));
}

CardService::Reply CardService::OnSetSource(const proto::SourceRequest& r) {
  if (!PairValid(r.card, r.pair)) return Status(proto::kNoSuchCard);
  if (r.direction > proto::kOut) return Status(proto::kBadRequest);
  // The frames so far belong to the old source and are measured before Set replaces it.
  CatchUpMeters(r.card);
  PairState& s = analog_.pair(r.card, r.pair);
  std::string why;
  proto::SourceReply reply{proto::kOk, {}};
  if (!(r.direction == proto::kIn ? s.inSource : s.outSource).Set(r.source, &why)) {
    reply.status = r.source.kind == proto::kFile ? proto::kBadSource : proto::kBadRequest;
    // The reply starts zeroed and the last byte is left alone, so a reason that is cut short still
    // ends with a zero.
    std::strncpy(reply.reason, why.c_str(), sizeof reply.reason - 1);
  }
  return Bytes(reply);
}

CardService::Reply CardService::OnRecordOrPunch(const proto::FlagRequest& r, bool punch) {
  if (!PairValid(r.card, r.pair)) return Status(proto::kNoSuchCard);
  const bool on = r.on != 0;
  // Only the flag changes: turning record off while an audio stream is open leaves the pair
  // recording.
  ChangeInputState(r.card, r.pair, [&](PairState& s) { (punch ? s.punch : s.recordFlag) = on; });
  return Status(proto::kOk);
}

CardService::Reply CardService::OnPostState(const proto::PostStateRequest& r) {
  if (!PairValid(r.card, r.pair)) return Status(proto::kNoSuchCard);
  // Sends the given wParam as it is and leaves the pair's own state alone, so listeners can be
  // told a state the pair is not in.
  notifications_.Fire(NOTIFY_INPUT_STATE, r.card, r.pair, r.wParam, sink_);
  return Status(proto::kOk);
}

CardService::Reply CardService::OnSetStates(const proto::StatesRequest& r) {
  // These are the states reported to clients. Setting them does not change which cards are
  // present.
  driverState_ = r.driverState;
  std::copy(std::begin(r.cardStates), std::end(r.cardStates), cardStates_);
  return Status(proto::kOk);
}

CardService::Reply CardService::OnRemoveCard(const proto::CardRequest& r) {
  if (!CardPresent(r.card)) return Status(proto::kNoSuchCard);
  // While the card is still present its meters take the peaks up to now. Its handles stay open
  // until their clients close them or go.
  CatchUpMeters(r.card);
  presentMask_ &= ~(1u << r.card);
  removalPrepared_ = false;
  return Status(proto::kOk);
}

CardService::Reply CardService::OnInjectFault(const proto::FaultRequest& r) {
  faults_.Add(r);
  return Status(proto::kOk);
}

CardService::Reply CardService::OnSnapshot() {
  proto::SnapshotReply reply{};
  reply.hardware = HardwareNow();
  reply.removalPrepared = removalPrepared_ ? 1 : 0;
  // Includes the client that asks, as Handle adds it before the request is dispatched.
  reply.clients = static_cast<std::uint32_t>(clients_.size());
  reply.gigaSampler[0] = onTheFly_[0];
  reply.gigaSampler[1] = onTheFly_[1];
  const std::uint64_t now = Now();
  const std::uint64_t from = now - std::min(now, kLiveWindow);
  for (int c = 0; c < hw_.cards; ++c) {
    for (int p = 0; p < proto::kPairsPerCard; ++p) {
      const PairState& s = analog_.pair(c, p);
      proto::PairSnapshot& out = reply.pairs[c][p];
      out.inGain = s.mixer.values[proto::kInGain];
      out.inMute = s.mixer.values[proto::kInMute];
      out.outLevel = s.mixer.values[proto::kOutLevel];
      out.outMute = s.mixer.values[proto::kOutMute];
      out.route = s.mixer.values[proto::kRoute];
      out.recording = s.recording();
      out.punch = s.punch;
      out.audioIn = static_cast<std::uint8_t>(s.audioIn);
      out.audioOut = static_cast<std::uint8_t>(s.audioOut);
      // On the server the last cycle is the look; the simulation renders the last moments.
      auto look = [&](proto::Direction d) {
        // LastPeaks and Measure are used instead of MeterPeaks, so a snapshot neither goes through
        // TakePeaks nor changes the peaks held by the meter handles.
        const auto live = live_.LastPeaks(d, c, p);
        return live ? *live : analog_.Measure(d, c, p, from, now);
      };
      const Peaks in = look(proto::kIn);
      const Peaks outPeaks = look(proto::kOut);
      std::copy(in.begin(), in.end(), out.inPeak);
      std::copy(outPeaks.begin(), outPeaks.end(), out.outPeak);
      out.inSource = s.inSource.spec();
      out.outSource = s.outSource.spec();
      std::copy(s.deviceWrites.begin(), s.deviceWrites.end(), out.deviceWrites);
    }
  }
  return Bytes(reply);
}

CardService::Reply CardService::OnAudioStatus() {
  const LiveAudio::Status live = live_.Describe();
  auto reply = std::make_unique<proto::AudioStatusReply>();
  reply->use = static_cast<std::uint8_t>(live_.use());
  reply->connected = live.connected ? 1 : 0;
  reply->rate = live.rate;
  reply->period = live.period;
  reply->xruns = live.xruns;
  reply->worstCycleNs = live.worstCycleNs;
  reply->medianCycleNs = live.medianCycleNs;
  std::snprintf(reply->server, sizeof reply->server, "%s", live.server.c_str());
  std::string lines;
  for (const std::string& line : live.connections) {
    // Only whole lines are sent. With a buffer of 100 bytes and 90 used, a line of 8 characters
    // makes 99 and leaves room for the terminating zero; one of 9 ends the list.
    if (lines.size() + line.size() + 1 >= sizeof reply->connections) break;
    lines += line + "\n";
  }
  std::snprintf(reply->connections, sizeof reply->connections, "%s", lines.c_str());
  return Bytes(*reply);
}

// A change the card cannot keep is reported at once: while stores fail every change tries (and
// reports) again, and otherwise a quick look at the folder finds a read-only or full disk. The
// store itself, a rewrite with its flush to the disk, runs at most every moment, so that the
// changes of a fader drag share it; the event loop stores those that came in between.
std::int32_t CardService::StoreOrDefer() {
  constexpr auto kStoreInterval = std::chrono::milliseconds(250);
  // After a failure both the look at the folder and the waiting time are skipped, so the next
  // change tries a real store and can end the failing state.
  if (!storeFailing_) {
    if (const std::int32_t blocked = MixerStoreBlocked(); blocked != proto::kOk) return blocked;
    const auto now = std::chrono::steady_clock::now();
    // Here kOk means accepted but not yet written; the card's dirty bit stays set. Of changes at
    // 0, 100 and 300 ms the first and third store at once, and the second goes with the third
    // unless the event loop was sooner.
    if (now - lastStore_ < kStoreInterval) return proto::kOk;
    lastStore_ = now;
  }
  return SaveMixer();
}

std::int32_t CardService::SaveMixer() {
  // The table holds the present values of all cards, though only those with a dirty bit are
  // written.
  MixerTable table;
  for (int c = 0; c < proto::kMaxCards; ++c) {
    for (int p = 0; p < proto::kPairsPerCard; ++p) table[c][p] = analog_.pair(c, p).mixer;
  }
  for (int c = 0; c < proto::kMaxCards; ++c) {
    if ((dirtyCards_ & (1u << c)) == 0) continue;
    if (const std::int32_t status = SaveMixerCard(table, c); status != proto::kOk) {
      // Reported once when a run of failures starts, not at each retry.
      if (!storeFailing_) {
        errors_ << "cannot store the mixer state in " << kMixerIni
                << (status == proto::kNotStoredFull ? ": the disk is full" : ": the file cannot be written")
                << "; trying again\n";
      }
      storeFailing_ = true;
      // The first failure ends the pass. This card and the later ones keep their dirty bits for
      // the next try, while cards already written have theirs cleared.
      return status;
    }
    dirtyCards_ &= ~(1u << c);
  }
  if (storeFailing_) errors_ << "the mixer state is stored in " << kMixerIni << " again\n";
  storeFailing_ = false;
  return proto::kOk;
}

}  // namespace tarn::service
