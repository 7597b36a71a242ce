/*
 * Moves values between the controls of a mixer window and its driver pairs, clones card 0's strips
 * for further cards, and keeps the window height in step with the areas shown. Controls reach
 * their pair by number: a fader's Number indexes pairHandles directly, while a mute button's Tag
 * and its panel's Tag give channel and card. SliderChange sends nothing while eventsOn is false,
 * so values just read from the driver are not written back. Set-up starts the clone counters, then
 * copies the strips; showing loads the placement before the faders are read and metering starts.
 */
#include "manager/mixer/MixerWindow.h"

#include <algorithm>
#include <string>

#include "forms/buttons.h"
#include "forms/stdctrls.h"
#include "manager/controls/Class_b.h"
#include "manager/controls/Formutil.h"
#include "manager/driverlink/DeviceMap.h"
#include "manager/driverlink/SliderWalkers.h"
#include "manager/driverlink/startup.h"
#include "manager/mixer/MixerStrips.h"
#include "manager/mixer/MixerValues.h"
#include "manager/shell/Mixctrl.h"
#include "manager/shell/about.h"
#include "platform/user/user.h"

namespace {

// Tag of the controls whose state is kept with the placement: the check panel and its boxes carry
// it, and placement_ is constructed with the same value.
constexpr int kPersistedTags = -1;
constexpr int kMinTrackWidth = 112;
constexpr int kStripsSlack = 19;  // what the client area of N cards needs beyond N strips

// Takes the first check box in the fader's panel, so a pair panel should hold no other one before
// it. Gives null for a fader without a parent or a panel without a box.
TCheckBox* LinkBoxOf(TSlider* fader) {
  TWinControl* panel = fader->Parent();
  if (!panel) return nullptr;
  for (int i = 0; i < panel->ControlCount(); ++i) {
    if (auto* box = dynamic_cast<TCheckBox*>(panel->Controls(i))) return box;
  }
  return nullptr;
}

// Drops the accelerator mark so that a caption can stand in a hint; a caption without one comes
// back unchanged.
std::string WithoutFirstAmpersand(std::string caption) {
  if (const auto at = caption.find('&'); at != std::string::npos) caption.erase(at, 1);
  return caption;
}

}  // namespace

// Members are initialised in the header's order, so meterFeed is built before design_. Its rule
// therefore comes from the parameter, and the default meter source reads design_ through this when
// it is called, which must not happen before construction ends. Clamping cards_ to kMaxCards keeps
// the loops over the cards inside pairHandles.
TMixerWindow::TMixerWindow(TComponent* owner, const TMixerDesign& design, int& classFixedHeight,
                           TMeterFeed::SourceOf meterSource)
    : TForm(owner),
      meterFeed(this, design.meterRule,
                meterSource ? std::move(meterSource)
                            : [this](int card, int pair) {
                                return MeterSource{design_.direction, pairHandles[PairSlot(card, pair)]};
                              }),
      design_(design),
      fixedHeight_(classFixedHeight),
      placement_(this, kMixerPlacementKey, kPersistedTags),
      cards_(std::clamp(deviceMap.numCards, 0, kMaxCards)) {
  SetMessageHandler(WM_GETMINMAXINFO, [this](TMessage& m) { GetMinMaxInfo(m); });
  SetMessageHandler(WM_SYSCOMMAND, [this](TMessage& m) { SysCommand(m); });
}

void TMixerWindow::SetUpFrame(const char* name, const char* caption, int clientWidth, int clientHeight) {
  SetName(name);
  SetCaption(caption);
  SetBounds(0, 0, clientWidth, clientHeight);
  // SetBounds sets the outer size; the client setters then make room for the frame, so that the
  // client area gets the design size.
  SetClientWidth(clientWidth);
  SetClientHeight(clientHeight);
  Font()->SetName("Arial");
  Font()->SetHeight(-11);
  SetShowHint(true);
}

void TMixerWindow::AddScrollBox(TWinControl* parent) {
  ScrollBox = new TScrollBox(this);
  ScrollBox->SetName("ScrollBox");
  ScrollBox->SetBorderStyle(bsNone);
  ScrollBox->SetAlign(alClient);
  // Four steps move the view by one card's strip of 320.
  ScrollBox->HorzScrollBar()->SetIncrement(80);
  ScrollBox->HorzScrollBar()->SetTracking(true);
  ScrollBox->SetParent(parent);
}

TMixerWindow::~TMixerWindow() = default;

// ---- set-up ----

void TMixerWindow::OpenPairHandles() {
  // Without a card the last card index passed below would be -1.
  if (cards_ == 0) return;
  OpenControlRange(Handle(), design_.direction, 0, kChannelsPerCard - 1, 0, cards_ - 1, pairHandles);
}

// The counters start just behind card 0's own controls, so this has to run before CloneCards. The
// meter and fader counters hold the next value to give out, the other two the last one used.
void TMixerWindow::StartSetUp() {
  nextMeterTag_ = 8;
  nextFaderNumber_ = 8;
  linkBoxes_ = 4;
  nextNumberLabel_ = 8;
  frameAtSetUp_ = Height() - ClientHeight();
  // The variable belongs to the window class, so this restarts the height for its other windows
  // too.
  fixedHeight_ = frameAtSetUp_ + design_.clientHeight;
}

void TMixerWindow::TakeIcon() { SetIcon(mixerIcon); }

void TMixerWindow::JoinActivation() {
  // The control window's handler puts every window back into the topmost band, or out of it.
  OnActivate = [](TObject* sender) {
    if (MixControlWnd != nullptr) MixControlWnd->FormActiveChanged(sender);
  };
  OnDeactivate = OnActivate;
}

void TMixerWindow::CloneCards(std::initializer_list<TPanel*> strips) {
  for (int card = 1; card < cards_; ++card) {
    for (TPanel* strip : strips) {
      // The strip widens before its copies are placed. Offsets are multiplied by the card number:
      // card 2's copies are shifted by 640.
      strip->SetWidth(strip->Width() + kCardStripWidth);
      CloneComponents(strip, strip, kCardStripWidth * card, 0,
                      [this, card](TComponent*& copy) { AdoptCopy(copy, card); });
    }
  }
}

// Tells the kinds of control apart by their class. A mute button matches no branch and needs no
// new identity: its Tag is the channel within the card, and the card comes from the Tag of its
// panel.
void TMixerWindow::AdoptCopy(TComponent*& copy, int card) {
  if (auto* meter = dynamic_cast<TLevelMeter*>(copy)) {
    meter->SetTag(nextMeterTag_++);
  } else if (auto* fader = dynamic_cast<TSlider*>(copy)) {
    fader->SetNumber(CopiedFaderNumber(fader, card));
  } else if (auto* box = dynamic_cast<TCheckBox*>(copy)) {
    // The first copied box is number 5 and becomes chkLink910, for channels 9 and 10.
    const int m = ++linkBoxes_;
    box->SetName("chkLink" + std::to_string(2 * m - 1) + std::to_string(2 * m));
  } else if (auto* panel = dynamic_cast<TPanel*>(copy)) {
    // Only a panel still tagged 0 takes the card number; one with another Tag keeps it.
    if (panel->Tag() == 0) panel->SetTag(card);
  } else if (auto* label = dynamic_cast<TLabel*>(copy)) {
    // Channel numbers carry their number in Tag; scale and guide labels carry 0.
    if (label->Tag() > 0) {
      const int number = ++nextNumberLabel_;
      label->SetTag(number);
      label->SetCaption(std::to_string(number));
    }
  }
}

// The result indexes pairHandles, so it has to equal card * 8 + slot. Counting on gives that only
// while each card's faders are copied in slot order: the first copy gets 8, which is card 1, slot
// 0.
int TMixerWindow::CopiedFaderNumber(TSlider*, int) { return nextFaderNumber_++; }

void TMixerWindow::LinkFaders() {
  ForEachSlider(this, [](TComponent*, TSlider* fader) {
    TCheckBox* box = LinkBoxOf(fader);
    fader->SetLinkCheck(box);
    const int n = fader->Number();
    // Numbers start at 0 and channels at 1, so the odd fader's Number is also the left channel's
    // number: fader 9, the partner of 8, gives "9-10".
    if (box && n % 2 == 1) box->SetHint("Verbinde/Trenne Fader " + std::to_string(n) + "-" + std::to_string(n + 1));
  });
}

void TMixerWindow::SetControlHints() {
  for (int i = 0; i < pnSliders->ControlCount(); ++i) {
    auto* pairPanel = dynamic_cast<TWinControl*>(pnSliders->Controls(i));
    if (!pairPanel) continue;
    for (int j = 0; j < pairPanel->ControlCount(); ++j) {
      auto* button = dynamic_cast<TSpeedButton*>(pairPanel->Controls(j));
      if (!button) continue;
      // Panel Tag 1 and button Tag 3 give 1 * 8 + 3 + 1 = channel 12.
      const int channel = pairPanel->Tag() * kChannelsPerCard + button->Tag() + 1;
      button->SetHint("Stummschaltung Kanal " + std::to_string(channel) + " An/Aus");
    }
  }
  for (int i = 0; i < pnChecks->ControlCount(); ++i) {
    if (auto* box = dynamic_cast<TCheckBox*>(pnChecks->Controls(i))) {
      box->SetHint("Zeige/Verdecke" + WithoutFirstAmpersand(box->Caption()) + " Bereich");
    }
  }
  DescribeForReaders();
}

// Creates both blocks before testing either. ReadAllMutes and ReadFaders dereference them without
// a check, so they may run only after this has returned true.
bool TMixerWindow::AllocatePairBlocks() {
  levelBlock_ = std::make_unique<ReplyBlock>();
  muteBlock_ = std::make_unique<ReplyBlock>();
  return levelBlock_->valid() && muteBlock_->valid();
}

// ---- showing ----

TSpeedButton* TMixerWindow::MuteButton(TWinControl* pairPanel, int channel) const {
  // The channel counts within the card, 0..7. The result is null when the button is not in this
  // panel, which the callers have to allow for.
  for (int i = 0; i < pairPanel->ControlCount(); ++i) {
    auto* button = dynamic_cast<TSpeedButton*>(pairPanel->Controls(i));
    if (button && button->Tag() == channel) return button;
  }
  return nullptr;
}

void TMixerWindow::ShowPairMutes(int card, int pair, WORD left, WORD right) {
  // Several panels may carry the same card in Tag, so the search goes on after a match and sets
  // each button where it is found.
  for (int i = 0; i < pnSliders->ControlCount(); ++i) {
    auto* pairPanel = dynamic_cast<TWinControl*>(pnSliders->Controls(i));
    if (!pairPanel || pairPanel->Tag() != card) continue;
    if (TSpeedButton* button = MuteButton(pairPanel, 2 * pair)) button->SetDown(IsMuted(left));
    if (TSpeedButton* button = MuteButton(pairPanel, 2 * pair + 1)) button->SetDown(IsMuted(right));
  }
}

// A failure ends the loop at once; pairs read before it already show their new state.
bool TMixerWindow::ReadAllMutes() {
  PresetMuteReply(*muteBlock_);
  for (int card = 0; card < cards_; ++card) {
    for (int pair = 0; pair < kPairsPerCard; ++pair) {
      if (!ReadPairMute(card, pair)) return false;
    }
  }
  return true;
}

bool TMixerWindow::ReadPairMute(int card, int pair) {
  WORD left = 0;
  WORD right = 0;
  if (!ReadStereo(pairHandles[PairSlot(card, pair)], design_.getMute, *muteBlock_, left, right)) return false;
  ShowPairMutes(card, pair, left, right);
  return true;
}

void TMixerWindow::ReadFaders() {
  if (!deviceMap.cardsFound) return;
  // Setting a position can call SliderChange, which would send the value straight back to the
  // driver.
  eventsOn = false;
  ForEachSlider(this, [this](TComponent*, TSlider* fader) {
    const int number = fader->Number();
    WORD left = 0;
    WORD right = 0;
    if (ReadStereo(pairHandles[number], design_.getLevel, *levelBlock_, left, right)) {
      // Both slots of a pair are opened on that pair, so either handle delivers both channels and
      // the fader picks its side: number 4 takes the left word, 5 the right. After a failed read
      // the fader stays where it is.
      fader->SetPosition(design_.levelPosition(number % 2 == 1 ? right : left));
    }
  });
  // Set to true whatever it was before; without cards the early return leaves it untouched.
  eventsOn = true;
}

void TMixerWindow::CompleteShow(const std::function<void()>& readFaders) {
  placement_.Load();
  SetHints(ShowHint());
  readFaders();
  if (pnMeters->Visible()) meterFeed.StartMetering();
  // The placement hides the panel without the window shrinking; hiding it again does that.
  if (!pnChecks->Visible()) {
    // ToggleCheckPanel takes its hiding branch only when the panel is visible, hence the Show
    // first.
    pnChecks->Show();
    ToggleCheckPanel();
  }
  AddSystemMenuExtras(pnChecks, AboutBox, false);
}

// ---- faders, link boxes and mute buttons ----

void TMixerWindow::SliderChange(TObject* sender) {
  auto* fader = dynamic_cast<TSlider*>(sender);
  // A copied fader is set up at its first paint, when it is scrolled into view: that shows the
  // card's value and must neither write it back nor move the linked partner.
  if (!eventsOn || !fader || fader->SettingUp()) return;
  // Moving the partner can call this handler again; the cleared flag makes that inner call return,
  // so the pair is sent once, with both positions settled.
  eventsOn = false;
  if (fader->LinkCheck() && fader->LinkCheck()->Checked()) {
    ForEachSiblingSlider(fader, nullptr, [fader](TControl*, void*, TSlider* partner) {
      partner->SetPosition(fader->Position());
    });
  }
  WORD left = 0;
  WORD right = 0;
  // The message carries both channels, so both faders are collected even if one moved: 4 fills
  // left, 5 fills right. A side without a fader would go out as 0.
  ForEachSiblingSlider(fader, nullptr, [&](TControl*, void*, TSlider* member) {
    (member->Number() % 2 == 1 ? right : left) = design_.levelWord(member->Position());
  });
  SetStereo(pairHandles[fader->Number()], design_.setLevel, left, right);
  eventsOn = true;
}

// Ticking the box brings the pair's faders together; unticking leaves them where they are.
void TMixerWindow::chkLinkClick(TObject* sender) {
  auto* box = dynamic_cast<TCheckBox*>(sender);
  if (box && box->Checked()) SyncSiblingSliders(nullptr, box->Parent());
}

// One message sets both channels, so the partner's state is read from its button and sent along. A
// missing button counts as not muted.
void TMixerWindow::SendPairMute(TWinControl* pairPanel, int card, int pair) {
  TSpeedButton* left = MuteButton(pairPanel, 2 * pair);
  TSpeedButton* right = MuteButton(pairPanel, 2 * pair + 1);
  SetStereo(pairHandles[PairSlot(card, pair)], design_.setMute, MuteWord(left && left->Down()),
            MuteWord(right && right->Down()));
}

void TMixerWindow::btnMuteClick(TObject* sender) {
  auto* button = dynamic_cast<TSpeedButton*>(sender);
  if (!button || !button->Parent()) return;
  // Buttons 4 and 5 both give pair 2; the panel's Tag is the card.
  SendPairMute(button->Parent(), button->Parent()->Tag(), button->Tag() / 2);
}

// ---- areas, check panel, hints ----

void TMixerWindow::GrowBy(int height) {
  // The height limit has to change before the window does: resizing may ask for WM_GETMINMAXINFO,
  // which is answered from fixedHeight_ and would hold the old height.
  fixedHeight_ += height;
  SetClientHeight(ClientHeight() + height);
}

bool TMixerWindow::AnyAreaShown() const {
  return std::any_of(areas.begin(), areas.end(), [](TControl* area) { return area->Visible(); });
}

void TMixerWindow::ShowArea(std::initializer_list<TControl*> controls, int shift,
                            std::initializer_list<TControl*> below, int growth) {
  // The returning group brings back the height that HideArea took off with it. This has to happen
  // before the group grows below, or the growth would be counted twice.
  if (!mixerGroup->Visible()) {
    mixerGroup->Show();
    GrowBy(mixerGroup->Height());
    if (!pnChecks->Visible()) mixerGroup->SetAlign(alClient);
  }
  for (TControl* control : controls) control->Show();
  for (TControl* control : below) control->SetTop(control->Top() + shift);
  mixerGroup->SetHeight(mixerGroup->Height() + growth);
  GrowBy(growth);
}

void TMixerWindow::HideArea(std::initializer_list<TControl*> controls, int shift,
                            std::initializer_list<TControl*> below, int growth) {
  for (TControl* control : controls) control->Hide();
  for (TControl* control : below) control->SetTop(control->Top() - shift);
  mixerGroup->SetHeight(mixerGroup->Height() - growth);
  GrowBy(-growth);
  if (AnyAreaShown()) return;
  // Once no area is left, the group's remaining height goes too. Aligned to the top, the group
  // keeps its own height as the window shrinks, so ShowArea can add the same amount again.
  mixerGroup->SetAlign(alTop);
  mixerGroup->Hide();
  GrowBy(-mixerGroup->Height());
}

void TMixerWindow::ResizeArea(std::initializer_list<TControl*> below, int height) {
  for (TControl* control : below) control->SetTop(control->Top() + height);
  mixerGroup->SetHeight(mixerGroup->Height() + height);
  GrowBy(height);
}

void TMixerWindow::AddCheckPanel(int top, int width, int height) {
  pnChecks = TStripBuilder(this).Panel(this, "pnChecks", 0, top, width, height);
  pnChecks->SetAlign(alClient);
  pnChecks->SetBevelInner(bvRaised);
  pnChecks->SetBevelOuter(bvLowered);
  pnChecks->SetTag(kPersistedTags);
}

// Needs pnChecks, the parent of the box. The initial state is set before a handler is attached, so
// it moves no area.
TExtCheckBox* TMixerWindow::AddAreaBox(const char* name, const char* caption, int left, int top, bool checked) {
  auto* box = new TExtCheckBox(this);
  box->SetName(name);
  box->SetCaptionGerman(caption);
  box->SetCaptionEnglish(caption);
  box->SetBounds(left, top, 90, 17);
  box->SetTag(kPersistedTags);
  box->SetChecked(checked);
  box->SetParent(pnChecks);
  return box;
}

// The panel's own height serves both as the shift of the strips below and as the growth of the
// window, so showing and hiding cancel out.
void TMixerWindow::MeterAreaClick(TCheckBox* box) {
  UpdateSystemMenuExtra(box);
  const int height = pnMeters->Height();
  if (box->Checked()) {
    ShowArea({pnMeters}, height, {pnSliders, pnNumbers}, height);
    meterFeed.StartMetering();
  } else {
    // Metering stops before its panel disappears and, in the other branch, starts only after the
    // panel is shown.
    meterFeed.StopMetering();
    HideArea({pnMeters}, height, {pnSliders, pnNumbers}, height);
  }
}

void TMixerWindow::FaderAreaClick(TCheckBox* box) {
  UpdateSystemMenuExtra(box);
  const int height = pnSliders->Height();
  if (box->Checked()) {
    ShowArea({pnSliders}, height, {pnNumbers}, height);
  } else {
    HideArea({pnSliders}, height, {pnNumbers}, height);
  }
}

void TMixerWindow::ToggleCheckPanel() {
  if (pnChecks->Visible()) {
    // Hidden before the window shrinks, so that alignment does not squeeze the panel; its Height
    // is what the other branch adds back.
    pnChecks->Hide();
    GrowBy(-pnChecks->Height());
    pnChecks->SetAlign(alNone);
    if (mixerGroup->Visible()) mixerGroup->SetAlign(alClient);
  } else {
    // Left at alClient, the group would take the height that is added for the check panel.
    mixerGroup->SetAlign(alTop);
    GrowBy(pnChecks->Height());
    pnChecks->SetAlign(alClient);
    pnChecks->Show();
  }
  UpdateSystemMenuExtra(pnChecks);
}

void TMixerWindow::SetHints(bool on) {
  SetShowHint(on);
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* control = dynamic_cast<TControl*>(Components(i));
    // Controls without a hint of their own are left alone.
    if (control && !control->Hint().empty()) control->SetShowHint(on);
  }
  UpdateSystemMenuExtra(this);
}

// ---- window messages ----

void TMixerWindow::GetMinMaxInfo(TMessage& message) {
  if (!ready || message.LParam == 0) return;
  // fixedHeight counts the frame the window had at set-up; the window manager's is known later.
  // The widest window shows every card with the frame that is really drawn around it.
  const LONG height = fixedHeight_ - frameAtSetUp_ + (Height() - ClientHeight());
  // Two cards give 2 * 320 + 19 = 659 of client width, plus the frame.
  const LONG widest = cards_ * kCardStripWidth + kStripsSlack + (Width() - ClientWidth());
  HoldWindowHeight(message, kMinTrackWidth, widest, height);
}

void TMixerWindow::SysCommand(TMessage& message) {
  // The standard commands are carried out first; a command that belongs to none of the added menu
  // items yields no object and ends here.
  DefaultHandler(message);
  TComponent* object = SystemMenuObject(message.WParam);
  if (object == nullptr) return;
  if (auto* box = dynamic_cast<TCheckBox*>(object); box && box->Parent() == pnChecks) {
    // Only the box is flipped here; showing or hiding the area is left to its click handler.
    box->SetChecked(!box->Checked());
  } else if (object == this) {
    SetHints(!ShowHint());
  } else if (object == AboutBox) {
    AboutBox->ShowModal();
  } else if (object == pnChecks) {
    ToggleCheckPanel();
  }
}

// ---- closing ----

void TMixerWindow::SavePlacement() { placement_.Save(); }

void TMixerWindow::TellOwnerClosed() {
  if (auto* owner = dynamic_cast<TWinControl*>(Owner())) {
    // Posted rather than sent, so the owner acts on it after the closing code has returned. An
    // owner without a window gets no message.
    PostMessageA(owner->Handle(), WM_WINDOW_CLOSED, 0, static_cast<LPARAM>(Handle()));
  }
}

void TMixerWindow::ClosePairHandles() { CloseControls(design_.direction, cards_ * kChannelsPerCard, pairHandles); }
