// What the two mixer windows share: the pair handles and their reply blocks, the meter feed, the
// copies of card 0's strips for further cards, link boxes with their faders, mute buttons, hints,
// the areas that can be hidden with the heights that follow them, the check panel, the size
// limits, the system-menu commands, placement, and telling the control window of the close.
// A mixer window builds its form, then calls these from its own handlers.
#pragma once
#include <array>
#include <initializer_list>
#include <memory>
#include <vector>

#include "forms/buttons.h"
#include "forms/extctrls.h"
#include "forms/forms.h"
#include "manager/controls/FormutilPlacement.h"
#include "manager/controls/audioctl32.h"
#include "manager/mixer/MeterFeed.h"
#include "manager/mixer/MixerRequests.h"

// How a window talks to its pairs: the direction of its pair handles, the messages of its faders
// and mute buttons and the fader scale.
struct TMixerDesign {
  ControlDirection direction;
  UINT getLevel;
  UINT setLevel;
  UINT getMute;
  UINT setMute;
  WORD (*levelWord)(int position);
  int (*levelPosition)(WORD word);
  double (*levelDb)(int position);  // what the card applies at a fader position
  int clientHeight;  // the design height of the client area, where fixedHeight starts
  MeterStartRule meterRule;
};

using TPairHandles = std::array<ControlHandle, kMaxCards * kChannelsPerCard>;

// The entry of a pair's first handle in TPairHandles.
constexpr int PairSlot(int card, int pair) { return card * kChannelsPerCard + 2 * pair; }

class TExtCheckBox;

class TMixerWindow : public TForm {
 public:
  // classFixedHeight is the window class's one value, shared by all its windows. Without a meter
  // source every pair meters its own pair handle.
  TMixerWindow(TComponent* owner, const TMixerDesign& design, int& classFixedHeight,
               TMeterFeed::SourceOf meterSource = nullptr);
  ~TMixerWindow() override;

  bool Ready() const { return ready; }

  // Set by the window's form: the mixer group (hidden when none of its areas is shown), the
  // scroll box in it, the strips of card 0 and the check panel.
  TPanel* mixerGroup = nullptr;
  TScrollBox* ScrollBox = nullptr;
  TPanel* pnMeters = nullptr;
  TPanel* pnSliders = nullptr;
  TPanel* pnNumbers = nullptr;
  TPanel* pnChecks = nullptr;

  bool ready = false;
  bool eventsOn = false;
  // Index card * 8 + slot; slots 2p and 2p + 1 are both opened on pair p.
  TPairHandles pairHandles{};
  TMeterFeed meterFeed;

  // ---- event handlers shared by both windows ----
  void SliderChange(TObject* sender);
  void chkLinkClick(TObject* sender);
  void btnMuteClick(TObject* sender);
  void ToggleCheckPanel();
  void SetHints(bool on);

 protected:
  // Name, caption, client size and the mixers' font and hints.
  void SetUpFrame(const char* name, const char* caption, int clientWidth, int clientHeight);
  // The scroll box that carries every card's strips, filling parent.
  void AddScrollBox(TWinControl* parent);
  // ---- set-up ----
  // Opens both slots of every pair of every card with callbacks to this window; a failure
  // raises the silent abort (the handles opened before it stay for the destruction to close).
  void OpenPairHandles();
  // Sets the clone counters and fixedHeight from the window's frame.
  void StartSetUp();
  // The program's mixer icon as the window's.
  void TakeIcon();
  // The control window's activation handler as this window's, so that stay-on-top is applied again.
  void JoinActivation();
  // Copies card 0's controls of each strip, in the order given, for cards 1..N-1, widening the
  // strip by a card's width for each.
  void CloneCards(std::initializer_list<TPanel*> strips);
  // Gives a new copy of card's controls its identity; a window with more rules calls this first.
  virtual void AdoptCopy(TComponent*& copy, int card);
  // The Number of a copied fader (the base counts them from 8 in copying order).
  virtual int CopiedFaderNumber(TSlider* copy, int card);
  // Every fader's link box is the check box of its pair panel; odd-numbered faders name the pair
  // in that box's hint.
  void LinkFaders();
  // The mute buttons' and the check panel boxes' hints; then the faders and meters are
  // described for assistive technology.
  void SetControlHints();
  // Names the faders and meters after their channels, lets the faders say the card's gain and
  // the meters read their scales; the guide lines and bracket glyphs are left out, being there
  // for the eye only.
  void DescribeForReaders();
  // The gain or level block and the mute block; false when either is missing.
  bool AllocatePairBlocks();

  // ---- showing ----
  // All mutes onto the buttons (reply preset first); false at the first failed read.
  bool ReadAllMutes();
  // One pair's mutes from the driver (not preset); the buttons stay on failure.
  bool ReadPairMute(int card, int pair);
  // Every fader from the driver, with eventsOn cleared; only when the device map found cards.
  void ReadFaders();
  // Placement, tooltips, the faders (readFaders), metering when the meters show, the check panel
  // hidden again if it was saved so, and the system-menu extras.
  void CompleteShow(const std::function<void()>& readFaders);

  // ---- areas ----
  // The panels that make up the mixer group: when none of them shows, the group is hidden.
  std::vector<TControl*> areas;
  // An area box was ticked: the group comes back if it was hidden, the area's controls show,
  // the controls below move down by shift and the group, fixedHeight and the window grow by
  // growth.
  void ShowArea(std::initializer_list<TControl*> controls, int shift, std::initializer_list<TControl*> below,
                int growth);
  // The reverse; the group is hidden when no area is left in it.
  void HideArea(std::initializer_list<TControl*> controls, int shift, std::initializer_list<TControl*> below,
                int growth);
  // An area changed its height by height (negative: shrank): the controls below it move by it
  // and the group, fixedHeight and the window grow by it.
  void ResizeArea(std::initializer_list<TControl*> below, int height);
  // The meter area's box: shows or hides pnMeters and starts or stops metering.
  void MeterAreaClick(TCheckBox* box);
  // The fader area's box: shows or hides pnSliders.
  void FaderAreaClick(TCheckBox* box);
  // The check panel below the mixer group, filling the rest of the client area.
  void AddCheckPanel(int top, int width, int height);
  // A box of the check panel that shows or hides an area; its state is kept with the placement.
  TExtCheckBox* AddAreaBox(const char* name, const char* caption, int left, int top, bool checked);

  // ---- closing ----
  void SavePlacement();
  // Posts WM_WINDOW_CLOSED to the owner with this window in lParam.
  void TellOwnerClosed();
  void ClosePairHandles();

  int Cards() const { return cards_; }
  ReplyBlock* levelBlock() const { return levelBlock_.get(); }
  ReplyBlock* muteBlock() const { return muteBlock_.get(); }

 private:
  void GetMinMaxInfo(TMessage& message);
  void SysCommand(TMessage& message);
  void GrowBy(int height);
  bool AnyAreaShown() const;
  // The pair panel of pnSliders that holds the card's buttons, and its mute buttons.
  TSpeedButton* MuteButton(TWinControl* pairPanel, int channel) const;
  void ShowPairMutes(int card, int pair, WORD left, WORD right);
  void SendPairMute(TWinControl* pairPanel, int card, int pair);

  TMixerDesign design_;
  int& fixedHeight_;
  TStoredPlacement placement_;
  int frameAtSetUp_ = 0;
  int cards_ = 0;
  std::unique_ptr<ReplyBlock> levelBlock_;
  std::unique_ptr<ReplyBlock> muteBlock_;
  // Clone counters.
  int nextMeterTag_ = 8;
  int nextFaderNumber_ = 8;
  int linkBoxes_ = 4;
  int nextNumberLabel_ = 8;
};

// The card's strip width: a card's copies sit this far right of the previous card's.
inline constexpr int kCardStripWidth = 320;
inline constexpr char kMixerPlacementKey[] = "Tarn 8 Midi";
