// The platform peers the library installs: message boxes and the tray icon; and activation.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>

#include "forms/extctrls.h"
#include "forms/qt/msgbox_peer.h"
#include "forms/qt/qt_peer.h"
#include "forms/tests/forms_fixture.h"
#include "platform/shell/shell.h"
#include "platform/user/msgbox.h"
#include "platform/user/session.h"
#include "platform/user/user.h"

namespace {

// The message box tests here take the fixture's own peer out first and put it back as their last
// step, so a new box test must do the same or the tests after it run with real boxes.
class PeersTest : public FormsTest {};

// What a box showed, copied while it was still open, so that the checks can run after MessageBoxA
// has returned.
struct SeenBox {
  QString title, text, defaultButton;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  bool buttonIcons = false;
  QPoint centre;
};

// Call it only while the box is open, and only for a box with a default button, whose text is read
// without a null test.
SeenBox Look(QMessageBox* box) {
  // The values fill the first five members in the order of their declaration; buttonIcons and
  // centre start from their defaults and are set below.
  SeenBox seen{box->windowTitle(), box->text(), box->defaultButton()->text(), box->icon(),
               static_cast<int>(box->buttons().size())};
  // One button with an icon is enough to set the flag, so a false result speaks for every button.
  for (QAbstractButton* b : box->buttons()) seen.buttonIcons = seen.buttonIcons || !b->icon().isNull();
  seen.centre = box->geometry().center();
  return seen;
}

}  // namespace

TEST_F(PeersTest, MessageBoxesShowTextCaptionIconAndButtonsAndKeepTheQueueMoving) {
  // SetMessageBoxPeer hands back the peer it replaces, which is kept for the last line of the
  // test.
  const MessageBoxPeer recorder = SetMessageBoxPeer(nullptr);
  InstallMessageBoxPeer();
  struct Case {
    UINT flags;
    const char* press;
    int answer;
    QMessageBox::Icon icon;
    int buttons;
    const char* defaultButton;
  };
  // The pressed button is not the default one in both two-button cases, so the answer cannot come
  // from the default by accident. In the second case MB_DEFBUTTON2 moves the default from Yes to
  // No while Yes is pressed.
  const Case cases[] = {
      {MB_OK | MB_ICONSTOP, "OK", IDOK, QMessageBox::Critical, 1, "OK"},
      {MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2, "&Yes", IDYES, QMessageBox::Critical, 2, "&No"},
      {MB_YESNO | MB_ICONINFORMATION, "&No", IDNO, QMessageBox::Information, 2, "&Yes"},
  };
  SeenBox seen;
  // The helper window reads this through a reference, so each case has to set it before it posts
  // its message. It is compared with the whole button text, ampersand included.
  const char* press = nullptr;
  // The box is answered from a posted message: it is handled inside the box's own loop.
  const HWND helper = CreateWindowHandle([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg != WM_USER) return 0;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return 0;
    seen = Look(box);
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == press) b->click();
    }
    return 0;
  }, false);
  for (const Case& c : cases) {
    press = c.press;
    // Posted before the box opens, because MessageBoxA does not return until the box is answered.
    // The message waits in the queue until the box's loop picks it up.
    PostMessageA(helper, WM_USER, 0, 0);
    EXPECT_EQ(MessageBoxA(0, "Tarn 8 Midi Treiber konnte nicht geöffnet werden.", "Fehler", c.flags),
              c.answer);
    EXPECT_EQ(seen.title, "Fehler");
    EXPECT_EQ(seen.text, "Tarn 8 Midi Treiber konnte nicht geöffnet werden.");
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.defaultButton, c.defaultButton);
    EXPECT_FALSE(seen.buttonIcons) << "plain buttons, as on the desktop the boxes were made for";
  }
  // The helper's procedure holds references to locals of this test, so the window goes before they
  // do.
  DestroyWindow(helper);
  SetMessageBoxPeer(recorder);
}

TEST_F(PeersTest, MessageBoxesAreCentredOnAShownOwnerElseOnTheScreen) {
  const MessageBoxPeer recorder = SetMessageBoxPeer(nullptr);
  InstallMessageBoxPeer();
  auto* owner = NewForm<TTestForm>(Application);
  // Away from the middle of the screen, so that the two expected places differ: a rectangle with
  // these bounds has its centre at (219, 179).
  owner->SetBounds(20, 30, 400, 300);
  SeenBox seen;
  const HWND helper = CreateWindowHandle([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg != WM_USER) return 0;
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen = Look(box);
      // Any button would do to end the box; this test looks at the place and not at the answer.
      box->defaultButton()->click();
    }
    return 0;
  }, false);
  const QPoint screenCentre = QApplication::primaryScreen()->geometry().center();
  // Hidden first: a hidden owner still has a handle and bounds, but the box must ignore them and
  // use the screen.
  for (bool shown : {false, true}) {
    owner->SetVisible(shown);
    // Lets the change of visibility take effect before the box looks at its owner.
    Application->ProcessMessages();
    PostMessageA(helper, WM_USER, 0, 0);
    MessageBoxA(owner->Handle(), "Tarn 8 Midi Treiber konnte nicht geöffnet werden.", "Fehler", MB_OK);
    const QPoint expected = shown ? WidgetOf(owner)->geometry().center() : screenCentre;
    // Horizontal and vertical distance together may be 2 pixels, which leaves room for halves lost
    // when a centre is rounded to whole pixels.
    EXPECT_LE((seen.centre - expected).manhattanLength(), 2) << "owner shown: " << shown;
  }
  DestroyWindow(helper);
  SetMessageBoxPeer(recorder);
}

// SIGTERM or a log-off while a box is open in a modal window: the box closes as its Cancel, then
// the window as cancelled, and nothing waits for a person.
TEST_F(PeersTest, TheEndOfTheSessionClosesAnOpenBoxAndTheModalWindowAsCancelled) {
  const MessageBoxPeer recorder = SetMessageBoxPeer(nullptr);
  InstallMessageBoxPeer();
  auto* dialog = NewForm<TTestForm>(Application);
  int answer = 0;
  // Runs inside the loop of ShowModal, so the box opens its own loop within the dialog's.
  dialog->SetMessageHandler(WM_USER + 1, [&](TMessage&) {
    answer = MessageBoxA(dialog->Handle(), "Treiber entfernen?", "Warning", MB_YESNO | MB_ICONQUESTION);
  });
  bool boxWasOpen = false;
  const HWND helper = CreateWindowHandle([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
    if (msg != WM_USER) return 0;
    // Noted for a check after the loops have ended: without an open box the dialog could be
    // cancelled just the same and the test would prove less.
    boxWasOpen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
    // Sent from within both loops, so the box has to return first and only then can ShowModal. The
    // 1 says that the session really ends.
    BroadcastSystemMessage(WM_ENDSESSION, 1, {});
    return 0;
  }, false);
  // The order of the two posts matters: the first opens the box, and the second is then handled by
  // the box's loop. Both come before ShowModal, which blocks until the dialog is closed.
  PostMessageA(dialog->Handle(), WM_USER + 1, 0, 0);
  PostMessageA(helper, WM_USER, 0, 0);
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_TRUE(boxWasOpen);
  // A Yes/No box has no Cancel button, so closing it as cancelled shows up as No.
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(dialog->Visible());
  BeginSessionForTests();
  StopSessionEndpoint();
  DestroyWindow(helper);
  SetMessageBoxPeer(recorder);
}

TEST_F(PeersTest, TrayIconIsRefusedWithoutANotificationArea) {
  // Stops the test where there is a tray, since a refusal could not be expected there.
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // the offscreen platform has none
  auto* form = NewForm<TTestForm>(Application);
  NOTIFYICONDATAA data;
  data.hWnd = form->Handle();
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_TRAY_NOTIFY;
  data.hIcon = LoadIconA("MIXERICON");
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
}

TEST_F(PeersTest, FormsAndTheApplicationReportActivation) {
  std::vector<std::string> events;
  auto* first = NewForm<TTestForm>(Application);
  auto* second = NewForm<TTestForm>(Application);
  first->OnActivate = [&](TObject*) { events.push_back("first on"); };
  first->OnDeactivate = [&](TObject*) { events.push_back("first off"); };
  second->OnActivate = [&](TObject*) { events.push_back("second on"); };
  first->Show();
  first->Activate();
  // Activation is looked at only after the waiting messages have been handled, here and after the
  // second form is activated.
  Application->ProcessMessages();
  // The rest is about the first form losing its activation, so it makes sense only if the form had
  // it.
  ASSERT_TRUE(first->Active());
  EXPECT_EQ(Screen->ActiveForm(), first);
  second->Show();
  second->Activate();
  Application->ProcessMessages();
  EXPECT_TRUE(second->Active());
  EXPECT_FALSE(first->Active());
  // Looks only for the presence of each event, not for their order or number.
  for (const char* expected : {"first on", "first off", "second on"})
    EXPECT_NE(std::find(events.begin(), events.end(), expected), events.end()) << expected;
  // Moving from one of the program's own forms to another must leave the application itself
  // active.
  EXPECT_TRUE(Application->Active());
}

TEST_F(PeersTest, AFormTakesTheFocusWhenShown) {
  auto* form = NewForm<TTestForm>(Application);
  int activations = 0;
  form->OnActivate = [&](TObject*) { ++activations; };
  form->Show();
  Application->ProcessMessages();
  // No call of Activate so far: showing the form has to be enough.
  EXPECT_TRUE(form->Active());
  EXPECT_EQ(Screen->ActiveForm(), form);
  // Activated again by the program, as the uninstaller does: no second event.
  form->Activate();
  Application->ProcessMessages();
  EXPECT_EQ(activations, 1);
}

TEST_F(PeersTest, ScrollBoxScrollsItsChildrenInSteps) {
  auto* form = NewForm<TTestForm>(Application);
  auto* box = new TScrollBox(form);
  box->SetParent(form);
  box->SetBounds(0, 0, 200, 120);
  // Without a border the whole width of 200 is left for the view, which the last check relies on.
  box->SetBorderStyle(bsNone);
  box->HorzScrollBar()->SetIncrement(80);
  box->HorzScrollBar()->SetTracking(true);
  auto* strip = new TPanel(form);
  strip->SetParent(box);
  // The lower edge, 9 + 90 = 99, stays within the box's height of 120, so it is only sideways that
  // the strip reaches out of the box.
  strip->SetBounds(6, 9, 635, 90);
  form->Show();
  Application->ProcessMessages();
  // The range ends at the right edge of the strip: 6 + 635 = 641.
  EXPECT_EQ(box->HorzScrollBar()->Range(), 641);
  auto* area = qobject_cast<QAbstractScrollArea*>(WidgetOf(box));
  ASSERT_NE(area, nullptr);
  QScrollBar* bar = area->horizontalScrollBar();
  EXPECT_EQ(bar->singleStep(), 80);
  EXPECT_TRUE(bar->hasTracking());
  // First from the library's scroll bar to the toolkit's, then with the arrow click the other way:
  // 80 plus one step of 80 gives 160.
  box->HorzScrollBar()->SetPosition(80);
  EXPECT_EQ(bar->value(), 80);
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // the user's arrow click
  EXPECT_EQ(box->HorzScrollBar()->Position(), 160);
  box->HorzScrollBar()->SetPosition(5000);  // no further than the children reach
  // The view is 200 wide, so its left edge can go no further than 441.
  EXPECT_EQ(box->HorzScrollBar()->Position(), 641 - 200);
}

TEST_F(PeersTest, ScreenCentredFormsAreCentredWhenShown) {
  auto* form = NewForm<TTestForm>(Application);
  form->SetPosition(poScreenCenter);
  form->Show();
  // Read straight after Show, without handling messages, so the place has to be settled by then.
  // The division drops half pixels, as the form's own calculation must.
  EXPECT_EQ(form->Left(), (Screen->Width() - form->Width()) / 2);
  EXPECT_EQ(form->Top(), (Screen->Height() - form->Height()) / 2);
  // The form's numbers and the real window have to agree, not just the numbers among themselves.
  EXPECT_EQ(WidgetOf(form)->pos(), QPoint(form->Left(), form->Top()));
}
