// The peak meters' feed of a mixer window: two multimedia timers whose callbacks only post (a
// 40 ms fall tick, WM_METER_FALL, and a 100 ms poll tick, WM_METER_POLL), the window's handlers
// of both ticks, starting and stopping the driver's metering of every pair, and the meters found
// by Tag (card * 8 + channel). Each pair meters the source its window chooses, and the output
// mixer may move a pair to another source while metering runs.
#pragma once
#include <array>
#include <functional>
#include <memory>

#include "manager/controls/audioctl32.h"
#include "manager/mixer/MixerRequests.h"

class TForm;

// Where a pair's peaks come from: a ControlHandle of either direction.
struct MeterSource {
  ControlDirection direction = ControlDirection::In;
  ControlHandle handle = 0;
};

// What a failed start means.
enum class MeterStartRule {
  EveryPair,  // metering runs only when every pair started; the first failure ends the start
  AnyPair,    // failures are ignored; a pair that did not start shows no levels
};

inline constexpr UINT kMeterFallPeriod = 40;
inline constexpr UINT kMeterPollPeriod = 100;

class TMeterFeed {
 public:
  using SourceOf = std::function<MeterSource(int card, int pair)>;

  // Takes over the window's WM_METER_FALL and WM_METER_POLL.
  TMeterFeed(TForm* window, MeterStartRule rule, SourceOf sourceOf);
  // Kills the timers that run; the driver is not told (the window's close has done that).
  ~TMeterFeed();
  TMeterFeed(const TMeterFeed&) = delete;
  TMeterFeed& operator=(const TMeterFeed&) = delete;

  // The number of cards, and the window's meters collected by Tag (entries of absent cards and
  // tags without a meter stay empty).
  void SetUp(int cards);
  // The block the driver writes the peaks into; false when it could not be obtained.
  bool AllocateBlock();
  bool BlockValid() const { return block_ && block_->valid(); }

  void StartMetering();
  void StopMetering();
  bool Metering() const { return metering_; }
  UINT DecayTimer() const { return decayTimer_; }
  UINT PollTimer() const { return pollTimer_; }

  // Around a change of one pair's source: while metering runs, the old source is stopped before
  // and the new one started after; the timers are not touched.
  void SourceChanging(int card, int pair);
  void SourceChanged(int card, int pair);

  // The meter of index card * 8 + channel, or null.
  TLevelMeter* Meter(int index) const;

  // The tick handlers (also reached through the window's messages).
  void PollTick(TMessage& message);
  void FallTick(TMessage& message);

 private:
  bool StartPair(int card, int pair);
  // Whether every pair of every card started (false without cards).
  bool StartPairs();
  void StopPair(int card, int pair);
  void StartTimers();
  void KillTimers();

  TForm* window_;
  MeterStartRule rule_;
  SourceOf sourceOf_;
  int cards_ = 0;
  std::array<TLevelMeter*, kMaxCards * kChannelsPerCard> meters_{};
  std::unique_ptr<MeterBlock> block_;
  bool metering_ = false;
  UINT decayTimer_ = 0;
  UINT pollTimer_ = 0;
};
