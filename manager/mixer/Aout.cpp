/*
 * Runs the analog output mixer's life cycle and follows changes the driver reports. FormCreate
 * copies card 0's strips for the other cards, allocates the blocks and registers for level, mute
 * and route notifications on each output pair; FormShow then reads routes, mutes and faders. A
 * notification is only a signal: its handler reads the value back from the driver rather than
 * taking it from the message. Input-state registrations end when the form closes, output
 * registrations when it is destroyed, in both cases while the handles they were made with are
 * still open.
 */
#include "manager/mixer/Aout.h"

#include "manager/controls/Formutil.h"
#include "manager/mixer/MixerStrips.h"
#include "manager/mixer/MixerValues.h"

int TfrmAnalogOut::fixedHeight = 0;

const TMixerDesign kOutputMixerDesign{ControlDirection::Out,
                                      WODM_GETVOLUME,
                                      WODM_SETVOLUME,
                                      DM_OUT_GET_MUTE,
                                      DM_OUT_SET_MUTE,
                                      LevelWord,
                                      LevelPosition,
                                      LevelDb,
                                      520 + 50,
                                      MeterStartRule::AnyPair};

namespace {

// (card << 16) | pair: the lParam of the output notifications and the input-state token.
DWORD PairToken(int card, int pair) { return static_cast<DWORD>(card) << 16 | static_cast<DWORD>(pair); }

// The order must match the records arrays in RegisterOutputNotifications and
// UnregisterOutputNotifications, because one index, kind, selects from both.
constexpr WORD kOutputKinds[] = {NOTIFY_OUT_LEVEL, NOTIFY_OUT_MUTE, NOTIFY_ROUTE};

}  // namespace

TfrmAnalogOut::TfrmAnalogOut(TComponent* owner)
    : TMixerWindow(owner, kOutputMixerDesign, fixedHeight,
                   [this](int card, int pair) { return MeterSourceOf(card, pair); }) {
  TStripBuilder build(this);
  BuildGround(build);
  BuildCheckPanel();
  // The monitoring panel is listed too, as it has a check box of its own; the number strip has
  // none.
  areas = {pnPlaybackSel, pnMeters, pnSliders};

  // The window is visible in its form: it shows itself as soon as it has been created.
  OnCreate = [this](TObject* s) {
    FormCreate(s);
    Show();
  };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
  SetMessageHandler(WM_INPUT_STATE, [this](TMessage& m) { InputStateChanged(m); });
  SetMessageHandler(WM_OUT_LEVEL_CHANGED, [this](TMessage& m) { OutLevelChanged(m); });
  SetMessageHandler(WM_OUT_MUTE_CHANGED, [this](TMessage& m) { OutMuteChanged(m); });
  SetMessageHandler(WM_OUT_ROUTE_CHANGED, [this](TMessage& m) { OutRouteChanged(m); });
}

// ---- set-up ----

void TfrmAnalogOut::FormCreate(TObject*) {
  TakeIcon();
  OpenPairHandles();  // a device that cannot be opened ends the set-up here, silently
  StartSetUp();
  CloneCards({pnPlaybackSel, pnMeters, pnSliders, pnNumbers});
  LinkFaders();
  const bool blocks = AllocateBlocks();
  meterFeed.SetUp(Cards());
  SetControlHints();
  ready = blocks;
  // Registration needs valid notification records, so a failed allocation leaves before it.
  if (!ready) return;
  RegisterOutputNotifications();
  JoinActivation();
}

void TfrmAnalogOut::AdoptCopy(TComponent*& copy, int card) {
  // Only route buttons whose caption contains "IN" are renumbered here; other copies take the base
  // class's way. The tag is the input pair within the card, so on card 1 the button with tag 2
  // gives 8 + 4 + 1 = 13 and reads "IN 13-14".
  auto* button = dynamic_cast<TSpeedButton*>(copy);
  if (button == nullptr || button->Caption().find("IN") == std::string::npos) {
    TMixerWindow::AdoptCopy(copy, card);
    return;
  }
  const int first = 8 * card + 2 * button->Tag() + 1;
  button->SetCaption("IN " + std::to_string(first) + "-" + std::to_string(first + 1));
}

// The number is moved on by one card's channels for each card: with eight channels, fader 3
// becomes 3 + 8 = 11 on card 1.
int TfrmAnalogOut::CopiedFaderNumber(TSlider* copy, int card) { return copy->Number() + kChannelsPerCard * card; }

bool TfrmAnalogOut::AllocateBlocks() {
  const bool pairBlocks = AllocatePairBlocks();
  const bool meterBlock = meterFeed.AllocateBlock();
  routeBlock_ = std::make_unique<ReplyBlock>();
  bool notifyBlocks = true;
  // The && skips only the valid() test once one has failed; each of the four records is still
  // allocated, so none of the pointers is left null after this loop.
  for (auto* records : {&inputStateRecords_, &levelRecords_, &muteRecords_, &routeRecords_}) {
    *records = std::make_unique<NotifyRecords>();
    notifyBlocks = notifyBlocks && (*records)->valid();
  }
  return pairBlocks && meterBlock && routeBlock_->valid() && notifyBlocks;
}

void TfrmAnalogOut::RegisterOutputNotifications() {
  const NotifyRecords* records[] = {levelRecords_.get(), muteRecords_.get(), routeRecords_.get()};
  for (int card = 0; card < Cards(); ++card) {
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      // One record per kind serves all pairs. What tells the pairs apart on arrival is the token,
      // which comes back as the message's LParam.
      for (int kind = 0; kind < 3; ++kind) {
        RegisterNotify(outHandles[PairSlot(card, pair)], *records[kind], card, pair, kOutputKinds[kind], Handle(),
                       PairToken(card, pair));
      }
    }
  }
}

void TfrmAnalogOut::UnregisterOutputNotifications() {
  const NotifyRecords* records[] = {levelRecords_.get(), muteRecords_.get(), routeRecords_.get()};
  for (int card = 0; card < Cards(); ++card) {
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      for (int kind = 0; kind < 3; ++kind) {
        // FormDestroy can run after a set-up that ended before AllocateBlocks, when these pointers
        // are still null.
        if (records[kind] && records[kind]->valid()) {
          UnregisterNotify(outHandles[PairSlot(card, pair)], *records[kind], card, pair, kOutputKinds[kind]);
        }
      }
    }
  }
}

// Registered or not: the driver forgets what it does not hold.
void TfrmAnalogOut::UnregisterInputStates() {
  // The records are missing or invalid when the set-up ended early or an allocation failed, and
  // then nothing was registered with them.
  if (!inputStateRecords_ || !inputStateRecords_->valid()) return;
  for (int card = 0; card < Cards(); ++card) {
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      UnregisterNotify(monHandles[PairSlot(card, pair)], *inputStateRecords_, card, pair, NOTIFY_INPUT_STATE);
    }
  }
}

// Its own output, unless an input is monitored without a condition (or its condition is engaged).
MeterSource TfrmAnalogOut::MeterSourceOf(int card, int pair) const {
  const MonitorRoute& route = routeState[card * kPairsPerCard + pair];
  const int slot = PairSlot(card, pair);
  // OnRec and OnPunch here mean "still waiting": InputStateChanged clears the flag in routeState
  // while the condition is engaged. A route with OnRec 1 and Source 2 therefore meters the output,
  // and once recording starts it is held as OnRec 0, Source 2 and meters the input.
  if (route.Source == kNoMonitoring || route.OnRec != 0 || route.OnPunch != 0) {
    return MeterSource{ControlDirection::Out, outHandles[slot]};
  }
  return MeterSource{ControlDirection::In, monHandles[slot]};
}

// ---- showing ----

void TfrmAnalogOut::FormShow(TObject*) {
  if (!ready) return;
  eventsOn = true;
  // Mutes are not read once a route read has failed, and either failure clears ready and skips the
  // faders.
  if (!ReadAllRoutes() || !ReadAllMutes()) {
    ready = false;
    return;
  }
  CompleteShow([this] { RefreshSliders(); });
}

void TfrmAnalogOut::RefreshSliders() { ReadFaders(); }

// ---- areas ----

void TfrmAnalogOut::chkPeakMeterClick(TObject*) { MeterAreaClick(chkPeakMeter); }

void TfrmAnalogOut::chkSliderClick(TObject*) { FaderAreaClick(chkSlider); }

void TfrmAnalogOut::chkPlaybackSelClick(TObject*) {
  UpdateSystemMenuExtra(chkPlaybackSel);
  chkPunchMode->SetEnabled(chkPlaybackSel->Checked());
  const int shift = pnPlaybackSel->Height();
  // shift covers only the panel inside the scroll box, growth also the header above the box. At
  // the design heights these are 86 and 86 + 20 = 106; with the punch-in row shown they are 103
  // and 123.
  const int growth = shift + pnMonHeader->Height();
  if (chkPlaybackSel->Checked()) {
    ShowArea({pnMonHeader, pnPlaybackSel}, shift, {pnMeters, pnSliders, pnNumbers}, growth);
  } else {
    HideArea({pnMonHeader, pnPlaybackSel}, shift, {pnMeters, pnSliders, pnNumbers}, growth);
  }
}

// ---- closing ----

void TfrmAnalogOut::FormClose(TObject*, TCloseAction&) {
  SavePlacement();
  // This uses the monitor handles, which stay open until FormDestroy.
  UnregisterInputStates();
  meterFeed.StopMetering();
  TellOwnerClosed();
}

void TfrmAnalogOut::CloseMonitorHandles() {
  CloseControls(ControlDirection::In, Cards() * kChannelsPerCard, monHandles);
}

void TfrmAnalogOut::FormDestroy(TObject*) {
  // Has to come before ClosePairHandles, since unregistering works through the output handles.
  UnregisterOutputNotifications();
  CloseMonitorHandles();
  ClosePairHandles();
}

// ---- driver notifications; none of them sends anything back ----

void TfrmAnalogOut::OutLevelChanged(TMessage& message) {
  // The token is not looked at: a change on one pair refreshes every fader.
  RefreshSliders();
  message.Result = 0;
}

void TfrmAnalogOut::OutMuteChanged(TMessage& message) {
  const int card = HIWORD(message.LParam);
  const int pair = LOWORD(message.LParam);
  // The token is checked before it is used as an index. An LParam of 0x00010002 means card 1, pair
  // 2, and is ignored when there is only card 0.
  if (card < Cards() && pair < kPairsPerCard) ReadPairMute(card, pair);
  message.Result = 0;
}

void TfrmAnalogOut::OutRouteChanged(TMessage& message) {
  const int card = HIWORD(message.LParam);
  const int pair = LOWORD(message.LParam);
  // The result is dropped on purpose of the flow here: when the read fails, ReadRoute returns
  // before touching the panel, which keeps showing the previous route.
  if (card < Cards() && pair < kPairsPerCard) ReadRoute(card, pair);
  message.Result = 0;
}
