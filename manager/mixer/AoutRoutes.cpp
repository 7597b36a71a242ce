// Input monitoring and punch-in of the output mixer: the route panels' buttons, the routes sent to
// and read from the driver, the input handles and input-state notifications that follow a route,
// the meter source, the buttons' colours and hints, and the punch-in row.
#include <string>

#include "forms/sysutils.h"
#include "manager/controls/Formutil.h"
#include "manager/mixer/Aout.h"
#include "manager/mixer/MixerValues.h"

namespace {

// A Source of kPairsPerCard or more counts as no monitoring, so only real input pairs lead to
// handles being opened, closed or registered.
bool Monitors(const MonitorRoute& route) { return route.Source < kPairsPerCard; }
bool SameRoute(const MonitorRoute& a, const MonitorRoute& b) { return PackRoute(a) == PackRoute(b); }

TRouteButtonKind KindOf(const TSpeedButton* button) { return static_cast<TRouteButtonKind>(button->NumGlyphs()); }

template <class Action>
void ForEachRouteButton(TWinControl* panel, Action action) {
  for (int i = 0; i < panel->ControlCount(); ++i) {
    if (auto* button = dynamic_cast<TSpeedButton*>(panel->Controls(i))) action(button);
  }
}

// Channel numbers run on across cards and start at 1: card 1, input pair 2 gives 8 + 4 + 1 = 13,
// so "13-14".
std::string ChannelPair(int card, int input) {
  const int first = 8 * card + 2 * input + 1;
  return std::to_string(first) + "-" + std::to_string(first + 1);
}

}  // namespace

// ---- finding panels and pairs ----

int TfrmAnalogOut::PanelPair(TWinControl* panel) {
  // The first button is enough because both kinds carry the output pair, an input button as group
  // minus one, a condition button as its tag. An empty panel, or one that starts with another
  // control, gives -1, which matches no pair in RoutePanel.
  auto* first = panel->ControlCount() > 0 ? dynamic_cast<TSpeedButton*>(panel->Controls(0)) : nullptr;
  if (first == nullptr) return -1;
  return KindOf(first) == rbInput ? first->GroupIndex() - 1 : first->Tag();
}

TWinControl* TfrmAnalogOut::RoutePanel(int card, int pair) const {
  for (int i = 0; i < pnPlaybackSel->ControlCount(); ++i) {
    auto* panel = dynamic_cast<TWinControl*>(pnPlaybackSel->Controls(i));
    // A panel's tag is its card. When card or pair does not exist the search ends in nullptr,
    // which InputStateChanged relies on to reject such a token.
    if (panel && panel->Tag() == card && PanelPair(panel) == pair) return panel;
  }
  return nullptr;
}

// ---- colours and hints ----

void TfrmAnalogOut::ColourRouteButton(TSpeedButton* button) {
  const int pair = KindOf(button) == rbInput ? button->GroupIndex() - 1 : button->Tag();
  const TPairState& state = pairState[button->Parent()->Tag() * kPairsPerCard + pair];
  TColor colour = clBlue;
  // An engaged condition takes precedence over the selected one, so a button goes from red or
  // purple to clEngaged while recording or punch-in runs, and back afterwards. Blue remains for
  // monitoring without a condition.
  if (state.recActive || state.punchActive) {
    colour = clEngaged;
  } else if (state.onRecSelected) {
    colour = clRed;
  } else if (state.onPunchSelected) {
    colour = clPurple;
  }
  button->Font()->SetColor(colour);
}

void TfrmAnalogOut::SetInputButtonHint(TSpeedButton* button) {
  const int card = button->Parent()->Tag();
  // Valid for input buttons only, since the group is read as output pair + 1.
  const TPairState& state = pairState[card * kPairsPerCard + button->GroupIndex() - 1];
  const std::string condition = state.onRecSelected     ? " bei Record (An/Aus)"
                                : state.onPunchSelected ? " bei Punch In (An/Aus)"
                                                        : " (An/Aus)";
  button->SetHint("Monitor IN " + ChannelPair(card, button->Tag()) + condition);
}

// ---- the buttons ----

void TfrmAnalogOut::MonButtonClick(TObject* sender) {
  auto* button = dynamic_cast<TSpeedButton*>(sender);
  TWinControl* panel = button ? button->Parent() : nullptr;
  if (panel == nullptr) return;
  // Pressing one button releases the others of its group without a click of their own, so their
  // colours are reset here.
  ForEachRouteButton(panel, [button](TSpeedButton* other) {
    if (other->GroupIndex() == button->GroupIndex()) other->Font()->SetColor(clBtnText);
  });
  MonitorRoute route{0, 0, kNoMonitoring};
  // A released button leaves Source at kNoMonitoring, but the conditions are still filled in
  // below, so a selected OnRec or OnPunch survives switching the input off.
  if (button->Down()) {
    route.Source = static_cast<WORD>(button->Tag());
    ColourRouteButton(button);
  }
  const int card = panel->Tag();
  const int pair = button->GroupIndex() - 1;
  const TPairState& state = pairState[card * kPairsPerCard + pair];
  route.OnRec = state.onRecSelected ? 1 : 0;
  route.OnPunch = state.onPunchSelected ? 1 : 0;
  ApplyRoute(card, pair, panel, route);
}

void TfrmAnalogOut::btnInpMonOnRecClick(TObject* sender) {
  if (auto* button = dynamic_cast<TSpeedButton*>(sender)) ConditionClick(button, false);
}

void TfrmAnalogOut::btnInpMonOnPunchClick(TObject* sender) {
  if (auto* button = dynamic_cast<TSpeedButton*>(sender)) ConditionClick(button, true);
}

// OnRec or OnPunch was clicked, or ShowRoute pressed it.
void TfrmAnalogOut::ConditionClick(TSpeedButton* button, bool punch) {
  TWinControl* panel = button->Parent();
  if (panel == nullptr) return;
  const bool down = button->Down();
  button->Font()->SetColor(!down ? clBtnText : punch ? clPurple : clRed);
  const int card = panel->Tag();
  TPairState& state = pairState[card * kPairsPerCard + button->Tag()];
  // At most one condition can be set: pressing OnPunch gives false and true, pressing OnRec true
  // and false, releasing either clears both. This must be stored before the loop below, where the
  // colours and hints are worked out from it.
  state.onRecSelected = !punch && down;
  state.onPunchSelected = punch && down;
  MonitorRoute route{static_cast<BYTE>(!punch && down), static_cast<BYTE>(punch && down), kNoMonitoring};
  int pair = button->Tag();
  ForEachRouteButton(panel, [&](TSpeedButton* other) {
    if (KindOf(other) == rbInput) {
      pair = other->GroupIndex() - 1;
      if (other->Down()) {
        route.Source = static_cast<WORD>(other->Tag());
        ColourRouteButton(other);
      }
      SetInputButtonHint(other);
    } else if (other != button) {
      other->Font()->SetColor(clBtnText);
    }
  });
  ApplyRoute(card, pair, panel, route);
}

// ---- routes ----

void TfrmAnalogOut::ApplyRoute(int card, int pair, TWinControl* panel, MonitorRoute route) {
  const int a = card * kPairsPerCard + pair;
  // Three paths lead here. A click sends the route to the driver and moves the handles; ShowRoute,
  // with eventsOn false, moves the handles but sends nothing; InputStateChanged, with
  // inNotification set, only updates routeState and the metering.
  const bool userAction = eventsOn && !inNotification;
  if (userAction) {
    TPairState& state = pairState[a];
    const bool wasEngaged = state.recActive || state.punchActive;
    state.recActive = false;
    state.punchActive = false;
    // Sent before the comparison with routeState, which may differ from what the driver was told.
    // While recording, a route sent with OnRec 1 is held as OnRec 0; releasing OnRec then produces
    // a route equal to the held one, and the early return would keep the change from the driver.
    SetRoute(outHandles[PairSlot(card, pair)], PackRoute(route));
    // The buttons coloured as engaged before this action wait again.
    if (wasEngaged) {
      ForEachRouteButton(panel, [this](TSpeedButton* button) {
        if (button->Down()) ColourRouteButton(button);
      });
    }
  }
  if (SameRoute(routeState[a], route)) return;
  const MonitorRoute from = routeState[a];
  if (!inNotification && inputStateRecords_->valid()) {
    // Must happen while the old handle is open, as SwitchMonitoring closes it. A notification
    // leaves the registration alone because the handles do not change then.
    UnregisterNotify(monHandles[PairSlot(card, pair)], *inputStateRecords_, card, pair, NOTIFY_INPUT_STATE);
  }
  // The two meterFeed calls enclose the change, because MeterSourceOf depends on routeState and
  // the monitor handles, and both may be different afterwards.
  meterFeed.SourceChanging(card, pair);
  if (inNotification) {
    routeState[a] = route;
  } else {
    SwitchMonitoring(card, pair, from, route);  // the silent abort when the input cannot be opened
  }
  meterFeed.SourceChanged(card, pair);
  // Only a monitored input with a waiting condition needs to report its state; unconditional
  // monitoring has nothing to wait for. The new handles must be open by now.
  if (!inNotification && (route.OnRec != 0 || route.OnPunch != 0) && Monitors(route)) {
    RegisterNotify(monHandles[PairSlot(card, pair)], *inputStateRecords_, card, pair, NOTIFY_INPUT_STATE, Handle(),
                   static_cast<DWORD>(card) << 16 | static_cast<DWORD>(pair));
  }
}

void TfrmAnalogOut::SwitchMonitoring(int card, int pair, const MonitorRoute& from, const MonitorRoute& to) {
  const int a = card * kPairsPerCard + pair;
  const int slot = PairSlot(card, pair);
  // A pair owns two neighbouring handles, so for card 1, pair 2 these are entries 12 and 13. They
  // were opened only if the old route monitored an input.
  if (Monitors(from)) CloseControls(ControlDirection::In, 2, std::span(monHandles).subspan(slot, 2));
  // Stored before the opening, so routeState already holds the new route if that aborts.
  routeState[a] = to;
  if (!Monitors(to)) return;
  // Inputs are counted across cards, four pairs to each: card 1 with Source 2 is index 6.
  const int inputIndex = card * kPairsPerCard + to.Source;
  OpenInControl(Handle(), inputIndex, monHandles[slot]);
  OpenInControl(Handle(), inputIndex, monHandles[slot + 1]);
}

void TfrmAnalogOut::ShowRoute(TWinControl* panel, MonitorRoute route) {
  // Keeps the click handlers called below from sending the route back to the driver as if the user
  // had chosen it.
  eventsOn = false;
  try {
    ForEachRouteButton(panel, [&](TSpeedButton* button) {
      switch (KindOf(button)) {
        case rbInput:
          SetInputButtonHint(button);
          // With a real source only the matching button is pressed, and its group releases the
          // others. With kNoMonitoring each input button is released and handled in turn.
          if (button->Tag() == route.Source || route.Source == kNoMonitoring) {
            button->SetDown(route.Source != kNoMonitoring);
            MonButtonClick(button);
          }
          break;
        case rbOnRec:
          button->SetHint("Monitor bei Record (An/Aus)");
          if (route.OnRec != 0) {
            button->SetDown(true);
            btnInpMonOnRecClick(button);
          }
          break;
        case rbOnPunch:
          button->SetHint("Monitor bei Punch In (An/Aus)");
          if (route.OnPunch != 0) {
            button->SetDown(true);
            btnInpMonOnPunchClick(button);
          }
          break;
      }
    });
  } catch (const EAbort&) {
    // The monitored input cannot be opened: this pair's showing ends; its meters stay still.
  }
  eventsOn = true;
}

bool TfrmAnalogOut::ReadRoute(int card, int pair) {
  DWORD value = 0;
  // The leading :: selects the free function; without it the name would find this method.
  if (!::ReadRoute(outHandles[PairSlot(card, pair)], *routeBlock_, value)) return false;
  if (TWinControl* panel = RoutePanel(card, pair)) ShowRoute(panel, UnpackRoute(value));
  return true;
}

bool TfrmAnalogOut::ReadAllRoutes() {
  // The reset decides what ApplyRoute does next: a monitoring route read from the driver differs
  // from this value, so its input handles get opened, while an unmonitored route without a
  // condition equals it and returns early.
  routeState.fill(MonitorRoute{0, 0, kNoMonitoring});
  for (int card = 0; card < Cards(); ++card) {
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      if (!ReadRoute(card, pair)) return false;
    }
  }
  return true;
}

// ---- the record and punch-in state of a monitored input ----

void TfrmAnalogOut::InputStateChanged(TMessage& message) {
  message.Result = 0;
  if (InputStateIgnored(message.WParam)) return;
  TWinControl* panel = RoutePanel(HIWORD(message.LParam), LOWORD(message.LParam));
  if (panel == nullptr) return;
  // Set only after the early returns above, so that none of them can leave it on.
  inNotification = true;
  const int card = panel->Tag();
  const int pair = PanelPair(panel);
  TPairState& state = pairState[card * kPairsPerCard + pair];
  MonitorRoute route = routeState[card * kPairsPerCard + pair];
  if (state.onRecSelected || state.recActive) {
    state.recActive = InputRecording(message.WParam);
    // The held flag is the reverse of the engaged state. With OnRec selected and Source 2, the
    // start of recording stores OnRec 0, which turns the meter to the input; the end stores OnRec
    // 1 and turns it back to the output. The driver's own route is not changed by this.
    route.OnRec = state.recActive ? 0 : 1;
    ApplyRoute(card, pair, panel, route);
  } else if (state.onPunchSelected || state.punchActive) {
    state.punchActive = InputPunchIn(message.WParam);
    route.OnPunch = state.punchActive ? 0 : 1;
    ApplyRoute(card, pair, panel, route);
  }
  // Recolours after recActive and punchActive have their new values, since the colour depends on
  // them.
  ForEachRouteButton(panel, [this](TSpeedButton* button) {
    if (button->Down()) ColourRouteButton(button);
  });
  inNotification = false;
}

// ---- the punch-in row ----

void TfrmAnalogOut::chkPunchModeClick(TObject*) {
  UpdateSystemMenuExtra(chkPunchMode);
  const bool shown = chkPunchMode->Checked();
  // One row is 17, so showing it takes the monitoring panel from 86 to 103 and each route panel
  // from 84 to 101; hiding it takes the same amount off.
  const int row = shown ? btnOnPunch->Height() : -btnOnPunch->Height();
  pnPlaybackSel->SetHeight(pnPlaybackSel->Height() + row);
  // The panels below move only while the monitoring area is visible. The height above changes
  // either way, because chkPlaybackSelClick takes its shift from it when the area is shown again.
  if (pnPlaybackSel->Visible()) ResizeArea({pnMeters, pnSliders, pnNumbers}, row);
  for (int i = 0; i < pnPlaybackSel->ControlCount(); ++i) {
    auto* panel = dynamic_cast<TWinControl*>(pnPlaybackSel->Controls(i));
    if (panel == nullptr) continue;
    panel->SetHeight(panel->Height() + row);
    ForEachRouteButton(panel, [shown](TSpeedButton* button) {
      if (KindOf(button) == rbOnPunch) button->SetVisible(shown);
    });
  }
}
