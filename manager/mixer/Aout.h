// The analog output mixer: for every card, a peak meter, a level fader and a mute button per
// output channel and a link box per stereo pair, and above them the monitoring area, where each
// output pair plays one of its card's input pairs always, on record or at punch-in. It follows
// the card: levels, mutes and routes changed elsewhere show up at once. Opened and closed by the
// control window's "Analog Outputs" box.
#pragma once
#include <array>
#include <memory>

#include "manager/controls/Class_b.h"
#include "manager/mixer/MixerWindow.h"

class TStripBuilder;

class TfrmAnalogOut : public TMixerWindow {
 public:
  explicit TfrmAnalogOut(TComponent* owner);

  TPanel* pnGround;
  TPanel* pnMonHeader;
  TPanel* pnPlaybackSel;
  TSpeedButton* btnOnPunch;  // the OnPunch button of outputs 1-2; its height is the punch-in row's
  TExtCheckBox* chkPlaybackSel;
  TExtCheckBox* chkPunchMode;
  TExtCheckBox* chkPeakMeter;
  TExtCheckBox* chkSlider;
  TPairHandles& outHandles = pairHandles;
  // Index card * 8 + 2p and + 1: both opened on the input pair that output pair p monitors.
  TPairHandles monHandles{};

  // Per output pair a = card * 4 + pair.
  struct TPairState {
    bool onRecSelected = false;
    bool onPunchSelected = false;
    bool recActive = false;
    bool punchActive = false;
  };
  std::array<MonitorRoute, kMaxPairs> routeState{};
  std::array<TPairState, kMaxPairs> pairState{};
  // Set while an input-state notification is applied.
  bool inNotification = false;

  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void FormDestroy(TObject* sender);
  void chkPeakMeterClick(TObject* sender);
  void chkSliderClick(TObject* sender);
  void chkPlaybackSelClick(TObject* sender);
  void chkPunchModeClick(TObject* sender);
  void MonButtonClick(TObject* sender);
  void btnInpMonOnRecClick(TObject* sender);
  void btnInpMonOnPunchClick(TObject* sender);

  // Every fader from the driver, sending nothing back.
  void RefreshSliders();
  // Sends the route (on a user's action), and moves the pair's input handles, metering and
  // input-state notification to it.
  void ApplyRoute(int card, int pair, TWinControl* panel, MonitorRoute route);
  // Shows a route read from the driver on its panel, sending nothing back.
  void ShowRoute(TWinControl* panel, MonitorRoute route);
  // The pair's route from the driver onto its panel; false when the read failed.
  bool ReadRoute(int card, int pair);
  // Every route from the driver, the window's copies reset first; false at the first failure.
  bool ReadAllRoutes();

  // The outer height at which output mixers are held.
  static int fixedHeight;

 protected:
  void AdoptCopy(TComponent*& copy, int card) override;
  int CopiedFaderNumber(TSlider* copy, int card) override;

 private:
  void BuildGround(TStripBuilder& build);
  void BuildMixerStrips(TStripBuilder& build);
  void BuildRoutePanels(TStripBuilder& build);
  void BuildCheckPanel();
  bool AllocateBlocks();
  void RegisterOutputNotifications();
  void UnregisterOutputNotifications();
  void UnregisterInputStates();
  void CloseMonitorHandles();
  MeterSource MeterSourceOf(int card, int pair) const;

  // ---- route panels ----
  TWinControl* RoutePanel(int card, int pair) const;
  // The output pair a route panel stands for, from its first button.
  static int PanelPair(TWinControl* panel);
  void ColourRouteButton(TSpeedButton* button);
  void SetInputButtonHint(TSpeedButton* button);
  // Moves the pair's input handles from the old route to the new one.
  void SwitchMonitoring(int card, int pair, const MonitorRoute& from, const MonitorRoute& to);
  void ConditionClick(TSpeedButton* button, bool punch);

  // ---- driver notifications ----
  void OutLevelChanged(TMessage& message);
  void OutMuteChanged(TMessage& message);
  void OutRouteChanged(TMessage& message);
  void InputStateChanged(TMessage& message);

  std::unique_ptr<ReplyBlock> routeBlock_;
  std::unique_ptr<NotifyRecords> inputStateRecords_;
  std::unique_ptr<NotifyRecords> levelRecords_;
  std::unique_ptr<NotifyRecords> muteRecords_;
  std::unique_ptr<NotifyRecords> routeRecords_;
};

extern const TMixerDesign kOutputMixerDesign;

// The kind of a route button, kept in its NumGlyphs (the buttons have no pictures).
enum TRouteButtonKind { rbInput = 1, rbOnRec = 2, rbOnPunch = 3 };
// The text colour of route buttons while their condition is engaged: RGB(168, 0, 0).
inline constexpr TColor clEngaged = 0x0000A8;
