// The sample dialog rendered to PNG at its design pixel sizes, and the library's figures.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QImage>
#include <QTimer>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "forms/buttons.h"
#include "forms/comctrls.h"
#include "forms/extctrls.h"
#include "forms/render.h"
#include "forms/stdctrls.h"
#include "forms/tests/forms_fixture.h"
#include "platform/user/user.h"
#include "testsupport/forms/reference_image.h"

namespace {

// Owner and parent are separate: in the dialog below the form owns every control, while the parent
// is the container in whose coordinates left and top count. An empty caption leaves the control's
// own one alone. The control is returned so that calls can be chained to it.
template <class T>
T* Make(TComponent* owner, TWinControl* parent, int left, int top, int width, int height,
        const std::string& caption = "") {
  auto* c = new T(owner);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  if (!caption.empty()) c->SetCaption(caption);
  return c;
}

// A dialog in the manner of the manager's windows.
class TSampleForm : public TForm {
 public:
  explicit TSampleForm(TComponent* owner) : TForm(owner) {
    SetCaption("Tarn 8 Midi Einstellungen Karte #1");
    SetBorderStyle(bsDialog);
    // The client area, not the outer window, is fixed here; the rendered picture is checked
    // against these same two numbers.
    SetClientWidth(449);
    SetClientHeight(330);
    Font()->SetName("MS Sans Serif");
    // A negative height counts the characters without the leading above them; 11 pixels are about
    // 8 points at 96 dpi.
    Font()->SetHeight(-11);

    auto* pages = Make<TPageControl>(this, this, 5, 4, 440, 285);
    auto* audio = Make<TTabSheet>(this, pages, 0, 0, 0, 0, "Audio");
    audio->SetPageControl(pages);
    auto* midi = Make<TTabSheet>(this, pages, 0, 0, 0, 0, "Midi");
    midi->SetPageControl(pages);
    // Comes after both sheets have been joined to the page control, as the active page has to be
    // one of its own.
    pages->SetActivePage(audio);

    auto* sync = Make<TGroupBox>(this, audio, 2, 0, 427, 99, " Synchronisation ");
    auto* mode = Make<TLabel>(this, sync, 12, 18, 40, 13, "Modus:");
    mode->Font()->SetColor(clBlue);
    Make<TRadioButton>(this, sync, 12, 36, 80, 17, "&Master")->SetChecked(true);
    Make<TRadioButton>(this, sync, 12, 54, 80, 17, "Sla&ve");
    Make<TRadioButton>(this, sync, 12, 72, 80, 17, "Auto&nom");
    Make<TLabel>(this, sync, 140, 18, 160, 13, "Start / Stop Synchronisation:")->Font()->SetColor(clBlue);
    Make<TCheckBox>(this, sync, 140, 36, 200, 17, "der &Wiedergabegeräte")->SetChecked(true);
    Make<TCheckBox>(this, sync, 140, 54, 200, 17, "der &Aufnahmegeräte");
    Make<TCheckBox>(this, sync, 140, 72, 260, 17, "der Aufnahme- &und Wiedergabegeräte");

    auto* dsnd = Make<TGroupBox>(this, audio, 2, 100, 427, 150, " Direct Sound ");
    Make<TRadioButton>(this, dsnd, 12, 18, 220, 17, " Automatische &Latenz Erkennung");
    // Checked at the same time as "Master" above: radio buttons exclude each other only within
    // their own group box.
    Make<TRadioButton>(this, dsnd, 12, 38, 200, 17, " Latenz manuell &einstellen:")->SetChecked(true);
    Make<TLabel>(this, dsnd, 230, 40, 20, 13, "60");
    Make<TLabel>(this, dsnd, 252, 40, 20, 13, "ms");
    auto* latency = Make<TTrackBar>(this, dsnd, 24, 58, 390, 30);
    // The range comes before the position, so that 60 is measured against 1 to 100 and not against
    // the control's initial range.
    latency->SetMin(1);
    latency->SetMax(100);
    latency->SetPageSize(10);
    latency->SetFrequency(10);
    latency->SetPosition(60);
    Make<TCheckBox>(this, dsnd, 12, 94, 260, 17, " Wiedergabe Format begrenzen auf:");
    auto* res = Make<TComboBox>(this, dsnd, 12, 116, 80, 21);
    res->SetStyle(csDropDownList);
    res->Items()->Add("8 bit");
    res->Items()->Add("16 bit");
    // An index into the items just added, so it has to follow them: 1 selects "16 bit", and in the
    // next box "44100 Hz".
    res->SetItemIndex(1);
    Make<TLabel>(this, dsnd, 100, 120, 40, 13, "Stereo");
    auto* rate = Make<TComboBox>(this, dsnd, 150, 116, 90, 21);
    rate->SetStyle(csDropDownList);
    for (const char* item : {"22050 Hz", "44100 Hz", "48000 Hz"}) rate->Items()->Add(item);
    rate->SetItemIndex(1);
    auto* meter = Make<TPanel>(this, dsnd, 262, 94, 150, 48);
    meter->SetBevelOuter(bvLowered);
    // All three colour bytes are equal, so the order of red and blue does not matter.
    meter->SetColor(0xE1E1E1);
    auto* mute = Make<TSpeedButton>(this, meter, 8, 14, 20, 16, "M");
    // A speed button stays down only as a member of a group, that is with an index other than 0,
    // so this comes before SetDown. SetAllowAllUp lets the only button of the group be released
    // again.
    mute->SetGroupIndex(1);
    mute->SetAllowAllUp(true);
    mute->SetDown(true);
    Make<TSpeedButton>(this, meter, 32, 14, 20, 16, "M")->SetFlat(true);
    auto* lamp = Make<TShape>(this, meter, 64, 18, 16, 6);
    lamp->Brush()->SetColor(clLime);
    Make<TShape>(this, meter, 84, 18, 16, 6)->Brush()->SetColor(clGray);
    Make<TProgressBar>(this, meter, 8, 34, 134, 8)->SetPosition(60);

    auto* line = Make<TBevel>(this, this, 5, 292, 440, 4);
    line->SetShape(bsTopLine);
    const char* captions[] = {">>", "&Info", "&Abbruch", "Ü&bernehmen", "&Ok"};
    for (int i = 0; i < 5; ++i) {
      // Each button is 73 wide with a gap of 18, hence the step of 91. The last starts at 5 + 4 *
      // 91 = 369 and ends at 442, inside the client width of 449.
      auto* b = Make<TButton>(this, this, 5 + i * 91, 300, 73, 25, captions[i]);
      // One disabled and one default button, so that the picture covers both ways of drawing.
      if (i == 3) b->SetEnabled(false);
      if (i == 4) b->SetDefault(true);
    }
  }
};

class RenderTest : public FormsTest {};

// User and system time of the whole process, with all its threads. Only the difference between two
// calls is of use to a measurement.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // The microseconds are added up before the division, so a sum above one second carries over: 1 s
  // with 700000 and 600000 microseconds gives 2.3.
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

// The grey pixel is taken at (446, 327), right of the last button, which ends at 442, and below
// the row, which ends at 325, so no control covers it.
TEST_F(RenderTest, SampleDialogRendersAtItsDesignSize) {
  auto* form = NewForm<TSampleForm>(Application);
  form->Show();
  Application->ProcessMessages();
  testsupport::ExpectLooksAsReference(form, "sample_form");
  const QImage image(QString::fromStdString(testsupport::ScreenshotPath("sample_form.png").string()));
  EXPECT_EQ(image.width(), 449);
  EXPECT_EQ(image.height(), 330);
  // The dialog's face is the classic grey.
  EXPECT_EQ(image.pixelColor(446, 327), QColor(192, 192, 192));
  // A picture that cannot be written is reported by the return value.
  EXPECT_FALSE(RenderToPng(form, "/nonexistent-dir/x.png"));
}

// Check boxes and radio buttons draw a 13-pixel indicator and their text 3 pixels after it, so
// captions and the focus frame around them fit the widths the forms were designed with; one too
// narrow is found.
TEST_F(RenderTest, CaptionsFitTheDesignWidthsOfTheirControls) {
  auto* form = NewForm<TSampleForm>(Application);
  // Of the 129 pixels, 13 + 3 = 16 go to the indicator and the gap, which leaves 113 for the text.
  auto* onTop = Make<TCheckBox>(form, form, 8, 6, 129, 17, " Immer im &Vordergrund");
  onTop->Font()->SetName("Arial");
  // Covers the whole sample dialog as well, so the one entry found later can only come from the
  // narrowing.
  EXPECT_EQ(ClippedCaptions(form), std::vector<std::string>{});
  // Now only 84 pixels are left for the text.
  onTop->SetWidth(100);
  const std::vector<std::string> clipped = ClippedCaptions(form);
  // Stops here if the count is wrong, because the next line reads the first entry.
  ASSERT_EQ(clipped.size(), 1u);
  // Tests for the beginning of the entry only: the caption as written, ampersand included, and an
  // opening bracket. What follows in the brackets is left open.
  EXPECT_EQ(clipped[0].rfind(" Immer im &Vordergrund (", 0), 0u) << clipped[0];
}

// The idle loop with a shown form sleeps: (almost) no processor time while nothing happens.
TEST_F(RenderTest, IdleLoopCostsNoProcessorTime) {
  auto* form = NewForm<TSampleForm>(Application);
  form->Show();
  // The first painting is done before the measurement starts, so it is not counted as idle time.
  Application->ProcessMessages();
  // Taken on this thread; the waker gets a copy of the handle and never touches the form.
  const HWND h = form->Handle();
  // Plain bools are enough for this and the one below: the handler and the timer both run inside
  // HandleMessage on this thread.
  bool woken = false;
  form->SetMessageHandler(WM_USER, [&](TMessage&) { woken = true; });
  // The wait's deadline: a toolkit timer wakes the loop even when the posted message does not.
  bool late = false;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] { late = true; });
  // Far beyond the 2 seconds of the waker, so it fires only when the post has failed to wake the
  // loop.
  deadline.start(std::chrono::seconds(20));
  std::thread waker([h] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    PostMessageA(h, WM_USER, 0, 0);
  });
  // The span covers the waker's 2 seconds of sleep, which themselves cost next to nothing.
  const double before = CpuSeconds();
  while (!woken && !late) Application->HandleMessage();
  const double cpu = CpuSeconds() - before;
  // Before the assertion, which leaves the function when it fails: destroying a thread that has
  // not been joined ends the whole program.
  waker.join();
  ASSERT_TRUE(woken) << "the posted message did not wake the loop";
  RecordProperty("idle_cpu_seconds_over_2s", std::to_string(cpu));
  // 0.05 s in about 2 s is 2.5 % of one processor; a loop that polled without sleeping would use
  // nearly all of the 2 s.
  EXPECT_LT(cpu, 0.05);
}
