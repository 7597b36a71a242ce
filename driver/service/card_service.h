// The simulated card as its clients see it: every request of the protocol, answered against the
// card's state. Knows nothing of sockets; the server hands it frames and delivers what it returns.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <vector>

#include "driver/protocol/framing.h"
#include "driver/service/analog_section.h"
#include "driver/service/config_store.h"
#include "driver/service/faults.h"
#include "driver/service/hardware.h"
#include "driver/service/live_cards.h"
#include "driver/service/meter_maps.h"
#include "driver/service/notifications.h"

namespace tarn::service {

// The card's time line in frames of its rate: what has played, where a queued block starts and
// when it is done. Tests give a clock of their own.
using FrameClock = std::function<std::uint64_t()>;
// Frames since the clock was made, on the system's steady clock.
FrameClock SteadyFrameClock();
// The whole frames of the card's rate in a span of time, however long the service runs.
std::uint64_t FramesIn(std::chrono::nanoseconds span);

class CardService {
 public:
  CardService(const HardwareConfig& hw, std::ostream& errors, FrameClock clock = SteadyFrameClock());

  void SetNotifySink(NotificationTable::Sink sink) { sink_ = std::move(sink); }

  // Shares the cards' meters with the driver modules; only the service that holds the claim.
  void MapMeters() { meterMaps_.Create(hw_.cards, errors_); }
  // Whether a pair of some card meters: its meters then catch up every kMeterPublishPeriod.
  bool Metering() const;
  void CatchUpAllMeters();

  // Answers one request frame with the payload of its reply.
  std::vector<std::uint8_t> Handle(ClientId client, const proto::Frame& request);
  // Closes what the client left open and forgets its records.
  void ClientGone(ClientId client);

  // The cards on the desktop's audio server, as hardware.ini allows: connects and publishes the
  // cards' state; false (the reason in *why) when they stay on their simulated sources.
  bool ConnectLive(std::string* why);
  // The server went away: the cards fall back to their simulated sources.
  void DisconnectLive() { live_.Disconnect(); }
  LiveCards& live() { return live_; }

  bool stopRequested() const { return stopRequested_; }
  // Mixer values in effect that could not be stored yet.
  bool mixerDirty() const { return dirtyCards_ != 0; }
  // Stores what is not stored yet: kOk or the store's failure.
  std::int32_t SaveMixer();

 private:
  struct OpenHandle {
    ClientId client;
    proto::Direction direction;
    int card;
    int pair;
    proto::OpenMode mode;
    bool metering = false;
    Peaks peaks{};
    std::uint64_t queuedUntil = 0;  // frame after the last played sample given to the handle
  };
  struct MeterPoint {
    std::uint64_t advancedTo = 0;
    int active = 0;  // handles metering this point
  };

  using Reply = std::vector<std::uint8_t>;
  Reply Dispatch(ClientId client, proto::Op op, const std::vector<std::uint8_t>& payload);
  Reply OnHello();
  Reply OnHardware();
  Reply OnConfig(const proto::ConfigRequest& request);
  Reply OnOpen(ClientId client, const proto::OpenRequest& request);
  Reply OnClose(ClientId client, const proto::HandleRequest& request);
  Reply OnMessage(ClientId client, const proto::MessageRequest& request);
  Reply OnReadMeters(ClientId client, const proto::ReadMetersRequest& request);
  Reply OnPlay(ClientId client, const proto::PlayRequest& request);
  Reply OnResetPlay(ClientId client, const proto::HandleRequest& request);
  // The handle's played samples from now on are dropped.
  void StopPlaying(std::uint32_t id, OpenHandle& handle);
  Reply OnSnapshot();
  Reply OnAudioStatus();
  // The peaks of a pair's frames [from, now): the live cycle's when the card is on the server.
  Peaks MeterPeaks(proto::Direction direction, int card, int pair, std::uint64_t from, std::uint64_t now);
  Reply OnGetValue(const proto::ValueRequest& request);
  Reply OnSetValue(const proto::ValueRequest& request);
  Reply OnSetSource(const proto::SourceRequest& request);
  Reply OnRecordOrPunch(const proto::FlagRequest& request, bool punch);
  Reply OnPostState(const proto::PostStateRequest& request);
  Reply OnSetStates(const proto::StatesRequest& request);
  Reply OnRemoveCard(const proto::CardRequest& request);
  Reply OnInjectFault(const proto::FaultRequest& request);

  proto::HardwareReply HardwareNow() const;
  bool CardPresent(int card) const;
  bool PairValid(int card, int pair) const;
  std::uint64_t Now() const;

  // Every value change goes through here: meters catch up first, listeners hear of it after.
  std::int32_t SetMixerValue(int card, int pair, proto::ValueKind kind, std::uint32_t value);
  std::int32_t StoreOrDefer();
  void ChangeInputState(int card, int pair, const std::function<void(PairState&)>& change);
  void CatchUpMeters(int card);
  // A meter read of the card must reach the service while it is gone or a read of it is to fail.
  void UpdateMeterMapFlags();
  MeterPoint& Point(proto::Direction direction, int card, int pair);
  void StartMeter(OpenHandle& handle);
  void StopMeter(OpenHandle& handle);
  Peaks ReadMeter(OpenHandle& handle);
  void CloseHandle(std::map<std::uint32_t, OpenHandle>::iterator it);
  bool AudioOpen() const;

  HardwareConfig hw_;
  std::int32_t driverState_;
  std::int32_t cardStates_[proto::kMaxCards];
  std::uint32_t presentMask_;
  AnalogSection analog_;
  LiveCards live_;
  ConfigBytes config_;
  std::int32_t onTheFly_[2];  // GigaSampler granularity and latency in effect
  bool removalPrepared_ = false;
  FaultTable faults_;
  NotificationTable notifications_;
  NotificationTable::Sink sink_;
  std::map<std::uint32_t, OpenHandle> handles_;
  std::set<ClientId> clients_;
  std::uint32_t nextHandle_ = 1;
  MeterPoint meters_[2][proto::kMaxCards][proto::kPairsPerCard];
  MeterMaps meterMaps_;
  FrameClock clock_;
  unsigned dirtyCards_ = 0;
  bool storeFailing_ = false;  // said once in the log until a store succeeds again
  std::chrono::steady_clock::time_point lastStore_{};
  bool stopRequested_ = false;
  std::ostream& errors_;
};

}  // namespace tarn::service
