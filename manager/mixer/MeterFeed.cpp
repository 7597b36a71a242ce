/*
 * Two periodic timers post messages to the window, and the handlers installed by the constructor
 * turn those into meter movement. A poll tick asks sourceOf_ for each pair's current source, reads
 * its peaks through the shared block and hands them to the meters; a fall tick is passed on to the
 * meters themselves. SetUp has to come before StartMetering, which walks the cards it set, and
 * AllocateBlock before a poll can read. Stopping asks sourceOf_ again, so a source may change only
 * between SourceChanging and SourceChanged.
 */
#include "manager/mixer/MeterFeed.h"

#include <algorithm>

#include "forms/forms.h"
#include "platform/user/user.h"
#include "platform/winmm/timer.h"

namespace {

// On the timer thread: nothing but posting the tick to the window named by the user data.
void PostFallTick(UINT timerId, UINT, DWORD_PTR window, DWORD_PTR, DWORD_PTR) {
  PostMessageA(static_cast<HWND>(window), WM_METER_FALL, timerId, 0);
}

void PostPollTick(UINT timerId, UINT, DWORD_PTR window, DWORD_PTR, DWORD_PTR) {
  PostMessageA(static_cast<HWND>(window), WM_METER_POLL, timerId, 0);
}

UINT StartTimer(UINT period, LPTIMECALLBACK callback, HWND window) {
  // The period is both delay and resolution. timeSetEvent returns 0 on failure, which the timer
  // fields read as "not running".
  return timeSetEvent(period, period, callback, static_cast<DWORD_PTR>(window), TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
}

// Takes the id by reference and clears it, so a repeated call does nothing and StartTimers can
// create the timer again.
void KillTimer(UINT& timer) {
  if (timer == 0) return;
  timeKillEvent(timer);
  timer = 0;
}

}  // namespace

TMeterFeed::TMeterFeed(TForm* window, MeterStartRule rule, SourceOf sourceOf)
    : window_(window), rule_(rule), sourceOf_(std::move(sourceOf)) {
  window_->SetMessageHandler(WM_METER_FALL, [this](TMessage& m) { FallTick(m); });
  window_->SetMessageHandler(WM_METER_POLL, [this](TMessage& m) { PollTick(m); });
}

TMeterFeed::~TMeterFeed() { KillTimers(); }

void TMeterFeed::SetUp(int cards) {
  cards_ = std::clamp(cards, 0, kMaxCards);
  meters_.fill(nullptr);
  // The clamp keeps used within meters_. With 2 cards used is 16: Tags 0 to 15 are taken, a meter
  // with Tag 16 is passed over, and of two meters with one Tag the later component wins.
  const int used = cards_ * kChannelsPerCard;
  for (int i = 0; i < window_->ComponentCount(); ++i) {
    auto* meter = dynamic_cast<TLevelMeter*>(window_->Components(i));
    if (meter && meter->Tag() >= 0 && meter->Tag() < used) meters_[meter->Tag()] = meter;
  }
}

bool TMeterFeed::AllocateBlock() {
  block_ = std::make_unique<MeterBlock>();
  return block_->valid();
}

TLevelMeter* TMeterFeed::Meter(int index) const {
  return index >= 0 && index < static_cast<int>(meters_.size()) ? meters_[index] : nullptr;
}

bool TMeterFeed::StartPair(int card, int pair) {
  const MeterSource source = sourceOf_(card, pair);
  return source.direction == ControlDirection::In ? InMeterStart(source.handle) : OutMeterStart(source.handle);
}

void TMeterFeed::StopPair(int card, int pair) {
  const MeterSource source = sourceOf_(card, pair);
  if (source.direction == ControlDirection::In) {
    InMeterStop(source.handle);
  } else {
    OutMeterStop(source.handle);
  }
}

bool TMeterFeed::StartPairs() {
  bool all = cards_ > 0;
  for (int card = 0; card < cards_; ++card) {
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      if (StartPair(card, pair)) continue;
      // EveryPair leaves the later pairs untried; AnyPair tries them all, and its false does not
      // keep StartMetering from going on.
      if (rule_ == MeterStartRule::EveryPair) return false;
      all = false;
    }
  }
  return all;
}

void TMeterFeed::StartMetering() {
  if (metering_) return;
  // Under EveryPair the pairs that did start stay started; the next start sends them the start again.
  if (!StartPairs() && rule_ == MeterStartRule::EveryPair) return;
  metering_ = true;
  StartTimers();
}

void TMeterFeed::StopMetering() {
  if (!metering_) return;
  // The timers go first, so no new ticks are posted while the pairs are being stopped.
  KillTimers();
  for (int card = 0; card < cards_; ++card) {
    for (int pair = 0; pair < kPairsPerCard; ++pair) StopPair(card, pair);
  }
  metering_ = false;
}

void TMeterFeed::SourceChanging(int card, int pair) {
  if (metering_) StopPair(card, pair);
}

void TMeterFeed::SourceChanged(int card, int pair) {
  // The result is dropped: metering stays on even when the new source does not start, under either
  // rule.
  if (metering_) StartPair(card, pair);
}

void TMeterFeed::StartTimers() {
  const HWND window = window_->Handle();
  if (decayTimer_ == 0) decayTimer_ = StartTimer(kMeterFallPeriod, PostFallTick, window);
  if (pollTimer_ == 0 && cards_ > 0) pollTimer_ = StartTimer(kMeterPollPeriod, PostPollTick, window);
}

void TMeterFeed::KillTimers() {
  KillTimer(decayTimer_);
  KillTimer(pollTimer_);
}

// Not guarded by metering: a tick posted just before the stop still reads once more.
void TMeterFeed::PollTick(TMessage& message) {
  message.Result = 1;
  if (!BlockValid()) return;
  for (int card = 0; card < cards_; ++card) {
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      const MeterSource source = sourceOf_(card, pair);
      DWORD left = 0;
      DWORD right = 0;
      if (!ReadPeaks(source.direction, source.handle, *block_, left, right)) continue;
      // Card 1, pair 2 gives 8 + 4 = 12, so left goes to meter 12 and right to 13. A failed read
      // has skipped this and leaves both meters' levels unset for this tick.
      const int index = card * kChannelsPerCard + 2 * pair;
      if (meters_[index]) meters_[index]->SetLevel(static_cast<int>(left));
      if (meters_[index + 1]) meters_[index + 1]->SetLevel(static_cast<int>(right));
    }
  }
}

void TMeterFeed::FallTick(TMessage& message) {
  for (int index = 0; index < cards_ * kChannelsPerCard; ++index) {
    if (meters_[index]) meters_[index]->WMMeterFall(message);
  }
  // Set after the loop, so the answer is 1 whatever the meters wrote into the shared message.
  message.Result = 1;
}
