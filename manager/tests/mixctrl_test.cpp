// The control window's own behaviour on a machine with a card: what it keeps between runs.
#include <gtest/gtest.h>

#include "forms/simulate.h"
#include "forms/sysmenu.h"
#include "forms/winpos.h"
#include "manager/controls/Formutil.h"
#include "manager/shell/about.h"
#include "manager/tests/mixer_fixture.h"
#include "manager/tests/settings_fixture.h"
#include "platform/user/messages.h"
#include "testsupport/forms/reference_image.h"
#include "testsupport/msgbox_recorder.h"
#include "testsupport/no_room.h"

namespace {

using ControlWindowTest = InputMixerTest;

bool OnTop(TForm* form) { return (GetWindowLongA(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

void TrayMessage(LPARAM mouse) {
  MixControlWnd->Perform(WM_TRAY_NOTIFY, 0, mouse);
  Application->ProcessMessages();
}

// The manager starts at every log-on and mostly ends without the window ever shown: such a run
// leaves the placement the person chose as it was.
TEST_F(ControlWindowTest, ARunThatNeverShowedTheWindowKeepsItsPlacement) {
  StartOnFake(1);
  const auto nextRun = [] {
    MixControlWnd->Free();
    MixControlWnd = NewForm<TMixControlWnd>(Application);
  };
  MixControlWnd->Show();
  MixControlWnd->SetLeft(40);
  MixControlWnd->SetTop(30);
  MixControlWnd->chkStayOnTop->SetChecked(true);
  MixControlWnd->Close();

  nextRun();
  MixControlWnd->Close();

  nextRun();
  MixControlWnd->Show();
  EXPECT_EQ(MixControlWnd->Left(), 40);
  EXPECT_EQ(MixControlWnd->Top(), 30);
  EXPECT_TRUE(MixControlWnd->chkStayOnTop->Checked());
  MixControlWnd->Close();
}

struct TrayCase {
  const char* name;
  LPARAM mouse;
  bool shows;
};

class TrayIconTest : public ControlWindowTest, public testing::WithParamInterface<TrayCase> {};

// Only the double-click brings the window back, minimised or hidden, in normal state.
TEST_P(TrayIconTest, OnlyTheDoubleClickShowsTheWindowInNormalState) {
  StartOnFake(1);
  MixControlWnd->Show();
  MixControlWnd->SetWindowState(wsMinimized);
  Application->ProcessMessages();
  TrayMessage(GetParam().mouse);
  EXPECT_EQ(MixControlWnd->WindowState(), GetParam().shows ? wsNormal : wsMinimized);

  MixControlWnd->Close();
  TrayMessage(GetParam().mouse);
  EXPECT_EQ(MixControlWnd->Visible(), GetParam().shows);
}

INSTANTIATE_TEST_SUITE_P(Mouse, TrayIconTest,
                         testing::Values(TrayCase{"DoubleClick", WM_LBUTTONDBLCLK, true},
                                         TrayCase{"LeftDown", WM_LBUTTONDOWN, false},
                                         TrayCase{"LeftUp", WM_LBUTTONUP, false},
                                         TrayCase{"RightDown", WM_RBUTTONDOWN, false},
                                         TrayCase{"Move", WM_MOUSEMOVE, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Closing ends both mixers and stay-on-top; the next double-click brings back what was open.
TEST_F(ControlWindowTest, ClosingEndsTheMixersAndTheNextShowOpensThemAgain) {
  StartOnFake(2);
  TrayMessage(WM_LBUTTONDBLCLK);
  MixControlWnd->chkAnalogInputs->SetChecked(true);
  MixControlWnd->chkAnalogOutputs->SetChecked(true);
  MixControlWnd->chkStayOnTop->SetChecked(true);
  ASSERT_NE(frmAnalogInp, nullptr);
  ASSERT_NE(frmAnalogOut, nullptr);
  EXPECT_TRUE(OnTop(MixControlWnd) && OnTop(frmAnalogInp) && OnTop(frmAnalogOut));

  MixControlWnd->Close();
  Application->ProcessMessages();
  EXPECT_EQ(frmAnalogInp, nullptr);
  EXPECT_EQ(frmAnalogOut, nullptr);
  EXPECT_FALSE(MixControlWnd->chkStayOnTop->Checked());
  EXPECT_FALSE(OnTop(MixControlWnd));
  EXPECT_EQ(fake_.openHandles, 0);

  TrayMessage(WM_LBUTTONDBLCLK);
  ASSERT_NE(frmAnalogInp, nullptr);
  ASSERT_NE(frmAnalogOut, nullptr);
  EXPECT_TRUE(frmAnalogInp->Visible() && frmAnalogOut->Visible());
  EXPECT_TRUE(MixControlWnd->chkStayOnTop->Checked());
  EXPECT_TRUE(OnTop(MixControlWnd) && OnTop(frmAnalogInp) && OnTop(frmAnalogOut));
  MixControlWnd->Close();
}

TEST_F(ControlWindowTest, RendersAsItsReferencePicture) {
  StartOnFake(1);
  TrayMessage(WM_LBUTTONDBLCLK);
  testsupport::ExpectLooksAsReference(MixControlWnd, "control_window");
  MixControlWnd->Close();
}

// A disk that fills while the manager runs: every window still closes, and the person hears of the
// lost placements once, not once per window.
TEST_F(ControlWindowTest, APlacementTheRegistryRefusesIsToldOnceAndEveryWindowClosesAnyway) {
  StartOnFake(1);
  TrayMessage(WM_LBUTTONDBLCLK);
  MixControlWnd->chkAnalogInputs->SetChecked(true);
  MixControlWnd->chkAnalogOutputs->SetChecked(true);
  testsupport::MessageBoxRecorder boxes;
  {
    const NoRoomForFiles fullDisk;
    MixControlWnd->Close();
    Application->ProcessMessages();
  }
  EXPECT_FALSE(MixControlWnd->Visible());
  EXPECT_EQ(frmAnalogInp, nullptr);
  EXPECT_EQ(frmAnalogOut, nullptr);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("kann nicht erzeugt werden"), std::string::npos) << boxes.boxes()[0].text;

  // With room again the placement is saved without a word, and a later refusal is told again.
  TrayMessage(WM_LBUTTONDBLCLK);
  MixControlWnd->Close();
  EXPECT_EQ(boxes.boxes().size(), 1u);
  TrayMessage(WM_LBUTTONDBLCLK);
  MixControlWnd->SetLeft(MixControlWnd->Left() + 10);
  {
    const NoRoomForFiles fullDisk;
    MixControlWnd->Close();
  }
  EXPECT_EQ(boxes.boxes().size(), 2u);
}

// Another program that took a mixer out of the topmost band loses it again as soon as the
// manager gains or loses the focus.
TEST_F(ControlWindowTest, ActivationPutsEveryWindowBackIntoTheTopmostBand) {
  StartOnFake(1);
  TrayMessage(WM_LBUTTONDBLCLK);
  MixControlWnd->chkAnalogInputs->SetChecked(true);
  MixControlWnd->chkStayOnTop->SetChecked(true);
  ASSERT_NE(frmAnalogInp, nullptr);
  for (const auto& handler : {Application->OnActivate, Application->OnDeactivate, frmAnalogInp->OnActivate}) {
    SetStayOnTop(frmAnalogInp, false);
    SetStayOnTop(MixControlWnd, false);
    ASSERT_TRUE(handler);
    handler(Application);
    EXPECT_TRUE(OnTop(MixControlWnd));
    EXPECT_TRUE(OnTop(frmAnalogInp));
  }
  MixControlWnd->Close();
}

// A notice for a window that is not (any more) one of the three changes nothing.
TEST_F(ControlWindowTest, ANoticeOfAForgottenWindowChangesNothing) {
  StartOnFake(1);
  MixControlWnd->chkAnalogInputs->SetChecked(true);
  ASSERT_NE(frmAnalogInp, nullptr);
  const LPARAM forgotten = static_cast<LPARAM>(frmAnalogInp->Handle());
  CloseByUser();
  ASSERT_EQ(frmAnalogInp, nullptr);
  MixControlWnd->chkAnalogInputs->SetChecked(true);
  ASSERT_NE(frmAnalogInp, nullptr);
  ASSERT_NE(static_cast<LPARAM>(frmAnalogInp->Handle()), forgotten);
  for (const LPARAM closed : {forgotten, LPARAM{0}, static_cast<LPARAM>(MixControlWnd->Handle()), LPARAM{12345}}) {
    MixControlWnd->Perform(WM_WINDOW_CLOSED, 0, closed);
    Application->ProcessMessages();
    EXPECT_TRUE(MixControlWnd->chkAnalogInputs->Checked()) << closed;
    EXPECT_NE(frmAnalogInp, nullptr) << closed;
  }
}

// The size is held at the design width and fixedHeight; maximising goes to the top left corner.
TEST_F(ControlWindowTest, TheSizeIsHeldAndMaximisingGoesToTheCorner) {
  StartOnFake(1);
  TrayMessage(WM_LBUTTONDBLCLK);
  const MINMAXINFO limits = MixControlWnd->SizeLimits();
  const LONG width = MixControlWnd->Width();
  EXPECT_EQ(MixControlWnd->Height(), fixedHeight);
  for (const POINT size : {limits.ptMaxSize, limits.ptMinTrackSize, limits.ptMaxTrackSize}) {
    EXPECT_EQ(size.x, width);
    EXPECT_EQ(size.y, fixedHeight);
  }
  EXPECT_EQ(limits.ptMaxPosition.x, 0);
  EXPECT_EQ(limits.ptMaxPosition.y, 0);
  MixControlWnd->Close();
}

// However often the window is shown, its menu has one " Info...", which shows the About box.
TEST_F(ControlWindowTest, TheInfoEntryIsThereOnceAndShowsTheAboutBox) {
  StartOnFake(1);
  for (int show = 1; show <= 2; ++show) {
    TrayMessage(WM_LBUTTONDBLCLK);
    MixControlWnd->Close();
  }
  TrayMessage(WM_LBUTTONDBLCLK);
  const HMENU menu = GetSystemMenu(MixControlWnd->Handle(), FALSE);
  std::vector<UINT> infos;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (GetMenuString(menu, i, MF_BYPOSITION) == kInfoText) infos.push_back(GetMenuItemID(menu, i));
  }
  ASSERT_EQ(infos.size(), 1u);
  for (const UINT command : infos) {
    bool shown = false;
    ModalAction press([&] {
      shown = true;
      SimulateClick(AboutBox->OKButton, 10, 10);
    }, [] { return AboutBox->Visible() && AboutBox->Modal(); });
    press.Post();
    MixControlWnd->Perform(WM_SYSCOMMAND, command, 0);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(AboutBox->Visible());
  }
  MixControlWnd->Close();
}

// The menu has no entries for the boxes, but their commands toggle them as the mixers' do.
TEST_F(ControlWindowTest, ABoxCommandTogglesItsWindow) {
  StartOnFake(1);
  TrayMessage(WM_LBUTTONDBLCLK);
  const WPARAM command = SystemMenuCommand(MixControlWnd->chkAnalogOutputs);
  MixControlWnd->Perform(WM_SYSCOMMAND, command, 0);
  EXPECT_NE(frmAnalogOut, nullptr);
  MixControlWnd->Perform(WM_SYSCOMMAND, command, 0);
  EXPECT_EQ(frmAnalogOut, nullptr);
  EXPECT_FALSE(MixControlWnd->chkAnalogOutputs->Checked());
  MixControlWnd->Close();
}

using ControlWindowSettingsTest = SettingsTest;

// The settings box is not kept: the dialog closes with the window and stays closed at the next show.
TEST_F(ControlWindowSettingsTest, ClosingEndsTheSettingsAndTheNextShowLeavesThemClosed) {
  MixControlWnd->Show();
  ASSERT_NE(OpenFromControlWindow(), nullptr);
  MixControlWnd->Close();
  Application->ProcessMessages();
  EXPECT_EQ(dlgCfg, nullptr);
  EXPECT_FALSE(MixControlWnd->chkSettings->Checked());
  MixControlWnd->Perform(WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
  Application->ProcessMessages();
  EXPECT_TRUE(MixControlWnd->Visible());
  EXPECT_EQ(dlgCfg, nullptr);
  EXPECT_FALSE(MixControlWnd->chkSettings->Checked());
  EXPECT_TRUE(boxes_.boxes().empty());
  MixControlWnd->Close();
}

}  // namespace
