// Forms: life cycle, close actions, modal showing, error box and silent abort, messages by
// number, the own system menu, size limits and stay-on-top.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "forms/extctrls.h"
#include "forms/simulate.h"
#include "forms/stdctrls.h"
#include "forms/sysmenu.h"
#include "forms/sysutils.h"
#include "forms/tests/forms_fixture.h"
#include "forms/winpos.h"
#include "platform/user/user.h"
#include "testsupport/wait.h"

namespace {

using Events = std::vector<std::string>;

// Takes forms through creation, showing, closing, modal loops, message handling, the system menu,
// size limits and freeing, and checks the form's own state against its real window. TJournalForm
// writes its life-cycle events into a list the fixture holds, so tests can compare their order.
// Input comes as simulated clicks and keys, as messages sent or posted to the form's handle, or as
// the Peer calls a window would make. Posted messages run only when something handles the queue:
// ProcessMessages, HandleMessage, ShowModal or Run. Handlers set by number take the place of the
// default handling unless they call DefaultHandler themselves.
constexpr int kStandardEntries = 7;
// The entries as OpenMenuEntries joins them, with a bar between them, "-" for the separator and a
// tab before the shortcut. That makes seven with the separator, so kStandardEntries has to change
// along with this text.
const std::string kStandardMenu =
    "&Wiederherstellen|&Verschieben|&Größe ändern|Mi&nimieren|Ma&ximieren|-|&Schließen\tAlt+F4";

// Its handlers are set in the constructor because OnCreate fires after construction; set any
// later, "create" would be missing from the journal.
class TJournalForm : public TTestForm {
 public:
  TJournalForm(TComponent* owner, Events* journal) : TTestForm(owner), journal_(journal) {
    OnCreate = [this](TObject*) { journal_->push_back("create"); };
    OnShow = [this](TObject*) { journal_->push_back("show"); };
    OnHide = [this](TObject*) { journal_->push_back("hide"); };
    OnClose = [this](TObject*, TCloseAction& action) {
      journal_->push_back("close");
      // Read at the time of closing, so a test can choose the action after the form is made.
      action = closeAction;
    };
    OnDestroy = [this](TObject*) { journal_->push_back("destroy"); };
  }
  TCloseAction closeAction = caHide;

 private:
  // Not owned: the list has to outlive the form, which writes to it even while being destroyed.
  Events* journal_;
};

class FormTest : public FormsTest {
 protected:
  Events journal;
};

}  // namespace

// Each row closes a new form with one action. Afterwards the handle tells whether the window still
// exists, and the other checks compare the form's properties with the widget on screen.
TEST_F(FormTest, CloseActionsDecideWhatBecomesOfTheForm) {
  struct Case {
    TCloseAction action;
    bool visible;
    TWindowState state;
    bool destroyed;
  };
  const Case cases[] = {
      {caHide, false, wsNormal, false},
      {caNone, true, wsNormal, false},
      {caMinimize, true, wsMinimized, false},
      {caFree, false, wsNormal, true},
  };
  for (const Case& c : cases) {
    journal.clear();
    auto* form = NewForm<TJournalForm>(Application, &journal);
    // Fetched while the form exists, since after caFree only the handle may still be asked about.
    const HWND handle = form->Handle();
    form->closeAction = c.action;
    form->Show();
    form->Close();
    Application->ProcessMessages();
    EXPECT_EQ(IsWindow(handle) == 0, c.destroyed) << c.action;
    // The form is gone in this case, so the row ends before anything touches the pointer or frees
    // it again. No "hide" comes between "close" and "destroy".
    if (c.destroyed) {
      EXPECT_EQ(journal, (Events{"create", "show", "close", "destroy"}));
      continue;
    }
    EXPECT_EQ(form->Visible(), c.visible) << c.action;
    EXPECT_EQ(form->WindowState(), c.state) << c.action;
    EXPECT_EQ(WidgetVisible(form), c.visible) << c.action;
    form->Free();
  }
}

TEST_F(FormTest, TheWindowsCloseBoxClosesWithTheDefaultHideAndTheMainFormEndsTheProgram) {
  TJournalForm* main = nullptr;
  Application->CreateForm(main, &journal);  // the first form made through the application
  auto* other = NewForm<TJournalForm>(Application, &journal);
  other->Show();
  // Stands for a click on the window's close box; the form's caHide answer then hides it.
  other->PeerCloseRequested();
  EXPECT_FALSE(other->Visible());
  main->Show();
  // For the main form the same caHide ends the program instead and the form is left showing.
  main->Close();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_TRUE(main->Visible());
}

// For each way to finish, a message is posted to a helper window and the dialog is then shown. The
// modal loop delivers that message, whose handler first tries the button behind and then finishes
// the dialog.
TEST_F(FormTest, ModalFormReturnsItsResultAndBlocksInputToOtherForms) {
  auto* behind = NewForm<TTestForm>(Application);
  auto* behindButton = new TButton(behind);
  behindButton->SetParent(behind);
  int behindClicks = 0;
  behindButton->OnClick = [&](TObject*) { ++behindClicks; };
  behind->Show();

  auto* dialog = NewForm<TTestForm>(Application);
  auto* ok = new TButton(dialog);
  ok->SetParent(dialog);
  ok->SetModalResult(mrOk);
  // Enter presses the default button and Escape the cancel button, so the two key rows end with
  // the results of these buttons.
  ok->SetDefault(true);
  auto* cancel = new TButton(dialog);
  cancel->SetParent(dialog);
  cancel->SetTop(40);
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);

  struct Case {
    const char* what;
    std::function<void()> finish;
    int result;
  };
  const Case cases[] = {
      {"OK button", [&] { SimulateClick(ok, 10, 10); }, mrOk},
      {"Enter", [&] { SimulateKey(dialog, skReturn); }, mrOk},
      {"Escape", [&] { SimulateKey(dialog, skEscape); }, mrCancel},
      {"close box", [&] { dialog->PeerCloseRequested(); }, mrCancel},
  };
  // The handler runs the table row whose index came in as WPARAM, and answers 0 to any other
  // message.
  const HWND helper = CreateWindowHandle([&](HWND, UINT msg, WPARAM index, LPARAM) -> LRESULT {
    if (msg != WM_USER) return 0;
    SimulateClick(behindButton, 10, 10);  // blocked while the dialog is modal
    cases[index].finish();
    return 0;
  }, false);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Posted beforehand because ShowModal returns only once the dialog is finished; the message
    // waits in the queue until the modal loop takes it.
    PostMessageA(helper, WM_USER, i, 0);
    EXPECT_EQ(dialog->ShowModal(), cases[i].result) << cases[i].what;
    EXPECT_FALSE(dialog->Visible()) << cases[i].what;
  }
  EXPECT_EQ(behindClicks, 0);
  // With the dialog gone the same click gets through, which shows that it was the modal state that
  // held back the earlier four.
  SimulateClick(behindButton, 10, 10);
  EXPECT_EQ(behindClicks, 1);
  DestroyWindow(helper);
}

TEST_F(FormTest, ModalLoopKeepsHandlingMessagesPostedFromOtherThreads) {
  auto* dialog = NewForm<TTestForm>(Application);
  int ticks = 0;
  // The third message sets the modal result, and that ends the loop; the first two only have to be
  // handled.
  dialog->SetMessageHandler(WM_USER + 1, [&](TMessage&) {
    if (++ticks == 3) dialog->SetModalResult(mrOk);
  });
  // The thread gets just the handle, by value, and never touches the form itself.
  const HWND handle = dialog->Handle();
  std::thread timer([handle] {
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      PostMessageA(handle, WM_USER + 1, 0, 0);
    }
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  // Joined before the handle's copy and the thread object go: destroying a thread that is still
  // joinable ends the program.
  timer.join();
  EXPECT_EQ(ticks, 3);
}

// An exception that leaves a handler becomes one message box with the application's title as its
// caption, and the program runs on. Abort leaves the handler in the same way but shows nothing.
TEST_F(FormTest, ExceptionsLeavingHandlersShowTheStandardBoxButAbortIsSilent) {
  Application->SetTitle("Tarn 8 Midi Manager");
  auto* form = NewForm<TTestForm>(Application);
  auto* button = new TButton(form);
  button->SetParent(form);
  form->Show();
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::size_t boxes;
  };
  const Case cases[] = {
      {"error", [] { throw Exception("Keine Karte gefunden"); }, 1},
      {"silent abort", [] { Abort(); }, 0},
      {"standard exception", [] { throw std::runtime_error("kaputt"); }, 1},
  };
  for (const Case& c : cases) {
    // The recorder keeps earlier boxes, so each row counts only what it adds.
    const std::size_t before = boxes_.boxes().size();
    button->OnClick = [&](TObject*) { c.raise(); };
    SimulateClick(button, 10, 10);
    ASSERT_EQ(boxes_.boxes().size() - before, c.boxes) << c.what;
  }
  // The abort row adds no box, so index 1 belongs to the third row, "kaputt".
  const auto recorded = boxes_.boxes();
  EXPECT_EQ(recorded[0].text, "Keine Karte gefunden");
  EXPECT_EQ(recorded[0].caption, "Tarn 8 Midi Manager");
  EXPECT_EQ(recorded[0].flags, MB_OK | MB_ICONSTOP);
  EXPECT_EQ(recorded[1].text, "kaputt");

  // The same for a handler reached by a posted message.
  form->SetMessageHandler(WM_USER + 7, [](TMessage&) { throw Exception("aus der Nachricht"); });
  PostMessageA(form->Handle(), WM_USER + 7, 0, 0);
  Application->ProcessMessages();
  EXPECT_EQ(boxes_.boxes().back().text, "aus der Nachricht");
}

TEST_F(FormTest, MessageHandlersByNumberMayRunTheDefaultHandlingFirst) {
  auto* form = NewForm<TJournalForm>(Application, &journal);
  form->Show();
  form->SetMessageHandler(WM_SYSCOMMAND, [&](TMessage& m) {
    journal.push_back("before default");
    form->DefaultHandler(m);
    journal.push_back("after default " + std::to_string(m.WParam));
  });
  form->SetMessageHandler(WM_USER + 100, [&](TMessage& m) { m.Result = m.LParam * 2; });
  journal.clear();
  // The handler's Result is what SendMessage returns: 21 doubled is 42.
  EXPECT_EQ(SendMessageA(form->Handle(), WM_USER + 100, 0, 21), 42);
  SendMessageA(form->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  // The default handling closes and hides the form between the two entries and leaves WParam
  // alone: SC_CLOSE is 0xF060, which is 61536.
  EXPECT_EQ(journal, (Events{"before default", "close", "hide", "after default 61536"}));
  EXPECT_EQ(SendMessageA(form->Handle(), WM_USER + 5, 0, 0), 0);  // no handler: default
}

TEST_F(FormTest, SystemMenuEntriesArriveAsSysCommandWithTheirIdentifier) {
  auto* form = NewForm<TTestForm>(Application);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  // The panel covers the whole client area, so the right click below lands on it and not on the
  // form.
  panel->SetAlign(alClient);
  auto* button = new TButton(form);
  button->SetParent(panel);
  form->Show();
  std::vector<WPARAM> commands;
  form->SetMessageHandler(WM_SYSCOMMAND, [&](TMessage& m) {
    form->DefaultHandler(m);
    commands.push_back(m.WParam);
  });
  const HMENU menu = GetSystemMenu(form->Handle(), 0);
  ASSERT_NE(menu, 0u);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | MF_CHECKED, 0x1234, " Tips anzeigen");
  AppendMenuA(menu, MF_STRING, 0x2345, " Info...");
  // Replaces the entry found by its identifier; identifier and text are given again and only the
  // check mark goes.
  ModifyMenuA(menu, 0x1234, MF_BYCOMMAND | MF_UNCHECKED, 0x1234, " Tips anzeigen");
  // The separator counts as an entry, so three were added: 7 + 3 = 10.
  EXPECT_EQ(GetMenuItemCount(menu), kStandardEntries + 3);
  EXPECT_EQ(GetMenuState(menu, 0x1234, MF_BYCOMMAND) & MF_CHECKED, 0u);
  CheckMenuItem(menu, 0x1234, MF_BYCOMMAND | MF_CHECKED);

  // A right click on the panel, which takes no right click, opens the form's menu.
  SimulateClick(panel, 150, 150, mbRight);
  EXPECT_EQ(OpenMenuEntries(), kStandardMenu + "|-| Tips anzeigen[x]| Info...");
  ASSERT_TRUE(ChooseFromOpenMenu(" Info..."));
  Application->ProcessMessages();
  // Opening the menu sends no command of its own; the chosen entry's identifier arrives once.
  EXPECT_EQ(commands, (std::vector<WPARAM>{0x2345}));

  // A right click on a button is the button's own: no menu.
  SimulateClick(button, 5, 5, mbRight);
  EXPECT_EQ(OpenMenuEntries(), "");

  form->Activate();
  SimulateKey(form, skSpace, true);  // Alt+Space
  ASSERT_TRUE(ChooseFromOpenMenu(" Tips anzeigen"));
  Application->ProcessMessages();
  EXPECT_EQ(commands.back(), 0x1234u);

  // A second argument other than zero puts the standard menu back and drops the three added
  // entries. The menu is fetched again afterwards, as the old handle may no longer be valid.
  GetSystemMenu(form->Handle(), 1);
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(form->Handle(), 0)), kStandardEntries);
}

// The standard entries as the border and the state allow them: restore, move, size, minimise,
// maximise, close; "+" enabled, "-" grey.
TEST_F(FormTest, SystemMenuEnablesTheStandardEntriesAsTheBorderAndStateAllow) {
  struct Case {
    TFormBorderStyle border;
    TBorderIcons icons;
    TWindowState state;
    const char* enabled;
  };
  const TBorderIcons all = biSystemMenu | biMinimize | biMaximize;
  // Two rows traced: maximised, a form can be restored, minimised and closed but not moved, sized
  // or maximised, giving "+--+-+". A tool window loses minimise and maximise even with all border
  // icons set, giving "-++--+".
  const Case cases[] = {
      {bsSizeable, all, wsNormal, "-+++++"},   {bsSizeable, all, wsMaximized, "+--+-+"},
      {bsSizeable, all, wsMinimized, "++--++"}, {bsSingle, all, wsNormal, "-+-+++"},
      {bsDialog, all, wsNormal, "-+---+"},      {bsSizeable, biSystemMenu, wsNormal, "-++--+"},
      {bsSizeToolWin, all, wsNormal, "-++--+"},
  };
  // The order has to match the columns of the expected strings, as the loop below adds one sign
  // per command.
  const UINT commands[] = {SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE};
  for (const Case& c : cases) {
    auto* form = NewForm<TTestForm>(Application);
    form->SetBorderStyle(c.border);
    form->SetBorderIcons(c.icons);
    form->Show();
    form->SetWindowState(c.state);
    const HMENU menu = GetSystemMenu(form->Handle(), FALSE);
    // The grey marks are read after the menu has been opened in the state under test.
    form->ShowSystemMenu(120, 120);
    std::string enabled;
    for (UINT command : commands)
      enabled += GetMenuState(menu, command, MF_BYCOMMAND) & MF_GRAYED ? '-' : '+';
    EXPECT_EQ(enabled, c.enabled) << c.border << " " << c.icons << " " << c.state;
    form->Free();
  }
}

// Chooses each entry from the opened menu as a user would, and checks both the command that
// arrives and what the default handling makes of it.
TEST_F(FormTest, StandardSystemMenuEntriesMinimiseRestoreMaximiseAndClose) {
  auto* form = NewForm<TJournalForm>(Application, &journal);
  // Caps the maximised window at 151 x 124 in the top left corner, which gives the checks after
  // "Ma&ximieren" fixed numbers.
  form->SetMessageHandler(WM_GETMINMAXINFO, [](TMessage& m) {
    auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
    info->ptMaxSize = {151, 124};
    info->ptMaxPosition = {0, 0};
    info->ptMaxTrackSize = {151, 124};
  });
  std::vector<WPARAM> commands;
  form->SetMessageHandler(WM_SYSCOMMAND, [&](TMessage& m) {
    commands.push_back(m.WParam);
    form->DefaultHandler(m);
  });
  form->Show();
  auto choose = [&](const std::string& entry) {
    form->ShowSystemMenu(120, 120);
    // A failed ASSERT leaves only this lambda, so the test goes on with the next entry; the
    // message therefore names the entry and what the menu held.
    ASSERT_TRUE(ChooseFromOpenMenu(entry)) << entry << " in " << OpenMenuEntries();
    Application->ProcessMessages();
  };
  choose("Mi&nimieren");
  EXPECT_EQ(form->WindowState(), wsMinimized);
  choose("&Wiederherstellen");
  EXPECT_EQ(form->WindowState(), wsNormal);
  EXPECT_TRUE(WidgetVisible(form));
  choose("Ma&ximieren");
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_EQ(form->Left(), 0);
  EXPECT_EQ(form->Width(), 151);
  EXPECT_EQ(form->Height(), 124);
  choose("&Schließen\tAlt+F4");
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(commands, (std::vector<WPARAM>{SC_MINIMIZE, SC_RESTORE, SC_MAXIMIZE, SC_CLOSE}));
  EXPECT_EQ(journal.back(), "hide");
}

TEST_F(FormTest, SizeLimitsTheFormAnswersHoldForTheRealWindow) {
  auto* form = NewForm<TTestForm>(Application);
  // The handler holds this by reference, so a later write changes the answer without setting a new
  // handler.
  int fixedHeight = 124;
  form->SetMessageHandler(WM_GETMINMAXINFO, [&](TMessage& m) {
    auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
    info->ptMaxSize = {151, fixedHeight};
    info->ptMaxPosition = {0, 0};
    // Smallest and largest size are equal, which pins the form: a resize to 400 x 300 ends at 151
    // x 124.
    info->ptMinTrackSize = {151, fixedHeight};
    info->ptMaxTrackSize = {151, fixedHeight};
  });
  form->Show();
  form->SetBounds(100, 100, 151, 124);
  SimulateResize(form, 400, 300);
  EXPECT_EQ(form->Width(), 151);
  EXPECT_EQ(form->Height(), 124);
  EXPECT_EQ(WidgetSize(form).X, form->ClientWidth());  // the window manager's frame aside
  EXPECT_EQ(WidgetSize(form).Y, form->ClientHeight());

  fixedHeight = 200;  // the form answers differently from now on
  // A write of the height asks for the limits again; held to the old answer it would have stayed
  // at 124.
  form->SetHeight(200);
  EXPECT_EQ(form->Height(), 200);
  SimulateResize(form, 151, 100);
  EXPECT_EQ(form->Height(), 200);
  EXPECT_EQ(WidgetSize(form).Y, form->ClientHeight());
  form->SetHeight(500);  // program writes are held as well
  EXPECT_EQ(form->Height(), 200);
}

TEST_F(FormTest, StayOnTopSwitchesTheRealWindow) {
  auto* form = NewForm<TTestForm>(Application);
  form->Show();
  const HWND h = form->Handle();
  EXPECT_EQ(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  // SWP_NOMOVE and SWP_NOSIZE make the four zeros count for nothing, so only the stacking changes
  // and Left is still 100 below.
  ASSERT_TRUE(SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_NE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_TRUE(WidgetVisible(form));
  EXPECT_EQ(form->Left(), 100);
  SetWindowPos(h, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  // A handle that belongs to no window makes the call fail instead of being passed over.
  EXPECT_FALSE(SetWindowPos(0xFFF0, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
}

TEST_F(FormTest, WindowStatesAndBorderStyles) {
  auto* form = NewForm<TTestForm>(Application);
  form->SetBorderStyle(bsDialog);
  form->Show();
  SimulateResize(form, 500, 400);
  // The resize to 500 x 400 is refused and the design width of 300 stays.
  EXPECT_EQ(form->ClientWidth(), 300);  // a dialog frame is not resizable
  form->SetWindowState(wsMinimized);
  EXPECT_NE(GetWindowLongA(form->Handle(), GWL_STYLE) & WS_MINIMIZE, 0);
  form->SetWindowState(wsNormal);
  EXPECT_EQ(GetWindowLongA(form->Handle(), GWL_STYLE) & WS_MINIMIZE, 0);
  EXPECT_TRUE(WidgetVisible(form));
}

// A window whose design is 300 x 200 client pixels, of a border style of the test's choice.
class TToolForm : public TTestForm {
 public:
  TToolForm(TComponent* owner, TFormBorderStyle style) : TTestForm(owner) { SetBorderStyle(style); }
};

// Once the window manager has framed a window, a form of the same kind made later counts that
// frame in its outer size before its own window is framed: a stored outer size then means the
// client size it meant for the window it was taken from, and the design stays the client size.
// (The frames are reported here as the window's peer reports them.)
TEST_F(FormTest, AFormTakesTheFrameSeenAroundItsKindBeforeItsOwnIsKnown) {
  auto* first = NewForm<TToolForm>(Application, bsSizeToolWin);
  // 6 + 6 across and 26 + 6 down: an outer size of 351 x 602 leaves a client area of 339 x 570.
  first->PeerFrameExtents(6, 26, 6, 6);
  first->SetBounds(0, 0, 351, 602);
  ASSERT_EQ(first->ClientWidth(), 339);
  ASSERT_EQ(first->ClientHeight(), 570);

  auto* next = NewForm<TToolForm>(Application, bsSizeToolWin);
  EXPECT_EQ(next->ClientWidth(), 300);
  // The design's 300 client pixels plus the 12 of the frame seen around the first form, before
  // this one has reported a frame.
  EXPECT_EQ(next->Width(), 312);
  next->SetWidth(first->Width());
  next->SetHeight(first->Height());
  EXPECT_EQ(next->ClientWidth(), 339);
  EXPECT_EQ(next->ClientHeight(), 570);
  // Not framed yet, its window reports no frame: the frame seen stands.
  next->PeerFrameExtents(0, 0, 0, 0);
  EXPECT_EQ(next->ClientWidth(), 339);
  EXPECT_EQ(next->Width(), 351);

  // The frame is remembered per border style, so the one seen around bsSizeToolWin doesn't apply
  // here and outer and client width agree.
  auto* other = NewForm<TToolForm>(Application, bsToolWindow);  // no frame of its kind seen
  EXPECT_EQ(other->Width(), other->ClientWidth());
  for (TForm* form : std::vector<TForm*>{first, next, other}) form->Free();
}

// Limits in outer sizes that follow the frame, as a window that holds all its columns at its
// widest gives them: a frame the window manager draws later asks for them again, and the window
// is handed them at once, not only at its next change of size.
TEST_F(FormTest, AFrameChangeAsksForTheLimitsAgain) {
  auto* form = NewForm<TTestForm>(Application);
  form->SetMessageHandler(WM_GETMINMAXINFO, [form](TMessage& m) {
    auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
    // The limit is 339 client pixels plus whatever the frame takes: 339 while there is none, 351
    // once 12 pixels are reported.
    info->ptMaxTrackSize.x = 339 + form->Width() - form->ClientWidth();
  });
  form->Show();
  form->PeerFrameExtents(6, 26, 6, 6);
  // Read before any change of size, so the new limit must come from the frame report itself.
  EXPECT_EQ(form->AppliedLimits().ptMaxTrackSize.x, 351);
  form->SetWidth(1000);
  EXPECT_EQ(form->ClientWidth(), 339);
}

// The toolkit takes a window without a client area off the screen: a form whose client height
// is 0 keeps a window of one pixel, and its own client height stays 0.
TEST_F(FormTest, AFormWithoutClientAreaKeepsItsWindow) {
  auto* form = NewForm<TTestForm>(Application);
  form->SetMessageHandler(WM_GETMINMAXINFO, [form](TMessage& m) {
    // Lets the form shrink to its bare frame; that is a client height of 0.
    reinterpret_cast<MINMAXINFO*>(m.LParam)->ptMinTrackSize.y = form->Height() - form->ClientHeight();
  });
  form->Show();
  form->SetClientHeight(0);
  ASSERT_EQ(form->ClientHeight(), 0);
  EXPECT_EQ(WidgetSize(form).Y, 1);
  // The one-pixel window reports its own size back; the form must not take that 1 for its client
  // height.
  SimulateResize(form, 300, 1);
  EXPECT_EQ(form->ClientHeight(), 0);
  EXPECT_TRUE(WidgetVisible(form));
}

TEST_F(FormTest, HandleMessageWakesForMessagesPostedFromAnotherThread) {
  auto* form = NewForm<TTestForm>(Application);
  form->Show();
  bool got = false;
  form->SetMessageHandler(WM_USER + 3, [&](TMessage&) { got = true; });
  const HWND h = form->Handle();
  std::thread poster([h] {
    // The pause makes it likely that the main thread is already waiting in HandleMessage when the
    // message arrives, so it has to be woken.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostMessageA(h, WM_USER + 3, 0, 0);
  });
  const auto start = std::chrono::steady_clock::now();
  // Other messages may end a call first, so it is repeated until the handler has run or five
  // seconds are over.
  while (!got && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    Application->HandleMessage();
  poster.join();
  EXPECT_TRUE(got);
}

TEST_F(FormTest, MaximisingPlacesTheWindowWhereTheFormSays) {
  auto* form = NewForm<TTestForm>(Application);
  form->SetMessageHandler(WM_GETMINMAXINFO, [](TMessage& m) {
    auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
    info->ptMaxSize = {151, 124};
    info->ptMaxPosition = {0, 0};
    info->ptMaxTrackSize = {151, 124};
  });
  form->Show();
  // Sends the command to the form directly, without the menu; the default handling maximises
  // within the limits answered above.
  form->Perform(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  Application->ProcessMessages();
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_EQ(form->Left(), 0);
  EXPECT_EQ(form->Top(), 0);
  EXPECT_EQ(form->Width(), 151);
  EXPECT_EQ(form->Height(), 124);
  EXPECT_EQ(WidgetSize(form).X, form->ClientWidth());
}

TEST_F(FormTest, RunShowsTheMainFormAndEndsWhenItCloses) {
  TJournalForm* main = nullptr;
  Application->CreateForm(main, &journal);
  ASSERT_EQ(Application->MainForm(), main);
  main->SetMessageHandler(WM_USER, [main](TMessage&) { main->Close(); });
  // Posted before Run starts, so it waits in the queue until Run's loop takes it and closes the
  // main form.
  PostMessageA(main->Handle(), WM_USER, 0, 0);
  Application->Run();
  // No "hide" follows: closing the main form ends Run and the form isn't hidden, though its
  // closeAction is caHide.
  EXPECT_EQ(journal, (Events{"create", "show", "close"}));
  EXPECT_TRUE(Application->Terminated());
}

namespace {

// This process's own resident data (anonymous pages), in kB.
long ResidentOwnDataKb() {
  std::ifstream status("/proc/self/status");
  // Goes through the file word by word; values and units are read as keys too and passed over,
  // until the wanted key is followed by its number.
  for (std::string key; status >> key;) {
    long kb = 0;
    if (key == "RssAnon:" && status >> kb) return kb;
  }
  // Without the file or the key, each measurement is -1, their difference is 0, and the test fails
  // at its size check instead of passing unnoticed.
  return -1;
}

}  // namespace

// A window closed for good gives its memory back, though the program's later data lies above it
// in the heap (as the tray program's does while it runs on for days).
TEST_F(FormTest, AFreedWindowGivesItsMemoryBackToTheSystem) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator keeps freed memory back on purpose";
#endif
  // Returns the shown form to the caller, who has to free it; its panels go with it.
  const auto showWithPanels = [](int panels) {
    auto* big = NewForm<TTestForm>(Application);
    for (int i = 0; i < panels; ++i) {
      auto* panel = new TPanel(big);
      // Fifty panels to a row, each 6 x 5 pixels: number 57 lands at 42,5. With 2000 panels that
      // makes 40 rows, an area of 300 x 200.
      panel->SetBounds(i % 50 * 6, i / 50 * 5, 6, 5);
      panel->SetCaption("lamp " + std::to_string(i));
      panel->SetParent(big);
    }
    big->Show();
    Application->ProcessMessages();
    return big;
  };
  showWithPanels(20)->Free();  // what the first window loads once (fonts, styles) stays
  Application->ProcessMessages();
  // The baseline, taken after the small window has come and gone, so what is loaded only once
  // doesn't count as the big window's.
  const long before = ResidentOwnDataKb();
  TTestForm* big = showWithPanels(2000);
  // Made after the big window and kept until the last measurement, so live data remains behind
  // what the big one frees.
  auto* stays = NewForm<TTestForm>(Application);
  stays->Show();
  Application->ProcessMessages();
  const long shown = ResidentOwnDataKb();
  big->Free();
  Application->ProcessMessages();
  const long after = ResidentOwnDataKb();
  // Freed ahead of the checks, because a failing ASSERT leaves the test at once.
  stays->Free();
  ASSERT_GT(shown - before, 4000) << "the window is too small to show it";
  // At least two thirds of the growth has to be given back: from 50000 kB before and 62000 shown,
  // the end must lie below 54000.
  EXPECT_LT(after - before, (shown - before) / 3)
      << before << " kB before, " << shown << " kB shown, " << after << " kB after";
}
