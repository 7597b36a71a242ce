/*
 * Checks the About box for its texts, its layout and its behaviour when shown modally. The fixture
 * makes a fresh box for each test through NewForm, which also has to bring the creation event's
 * captions with it. The modal test cannot act while ShowModal blocks, so a helper window receives
 * a message posted beforehand and presses OK from inside the loop.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "forms/simulate.h"
#include "manager/shell/about.h"
#include "manager/tests/controls_fixture.h"
#include "platform/user/user.h"

namespace {

struct AboutBoxTest : ControlsTest {
  void SetUp() override {
    ControlsTest::SetUp();
    box = NewForm<TAboutBox>(Application);
  }
  void TearDown() override {
    // The box goes before the base fixture is torn down, the reverse of the order in SetUp.
    box->Free();
    ControlsTest::TearDown();
  }
  TAboutBox* box = nullptr;
};

TEST_F(AboutBoxTest, CreationSetsTheTexts) {
  EXPECT_EQ(box->Caption(), "Info");
  EXPECT_EQ(box->lbName->Caption(), "Tarn 8 Midi");
  EXPECT_EQ(box->lbsytem->Caption(), "Sound System");
  EXPECT_EQ(box->lbSys->Caption(), "für Windows(tm) 95/98/ME");
  EXPECT_EQ(box->lbVersion->Caption(), "Version 4.04");
  EXPECT_EQ(box->OKButton->Caption(), "OK");
  EXPECT_TRUE(box->OKButton->Default());
  EXPECT_EQ(box->OKButton->ModalResult(), mrOk);
  EXPECT_EQ(box->BorderStyle(), bsDialog);
  EXPECT_EQ(box->Position(), poScreenCenter);
  EXPECT_EQ(box->ClientWidth(), 294);
  EXPECT_EQ(box->ClientHeight(), 338);
  // Creating the box must not show it; that is left to ShowModal.
  EXPECT_FALSE(box->Visible());
}

TEST_F(AboutBoxTest, ControlsSitWhereTheDesignPutsThem) {
  const struct {
    TControl* control;
    TWinControl* parent;
    int left, top, width, height;
  } cases[] = {
      {box->Panel1, box, 4, 2, 285, 303},
      {box->Panel2, box->Panel1, 8, 8, 269, 285},
      {box->lbName, box->Panel2, 6, 8, 257, 33},
      {box->Bevel1, box->Panel2, 6, 32, 257, 9},
      {box->lbVersion, box->Panel2, 6, 64, 257, 16},
      {box->Bevel2, box->Panel2, 6, 80, 257, 9},
      {box->OKButton, box, 110, 310, 75, 25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.control->Parent(), c.parent) << c.control->Name();
    EXPECT_EQ(c.control->Left(), c.left) << c.control->Name();
    EXPECT_EQ(c.control->Top(), c.top) << c.control->Name();
    EXPECT_EQ(c.control->Width(), c.width) << c.control->Name();
    EXPECT_EQ(c.control->Height(), c.height) << c.control->Name();
  }
  // These two labels are given no size in the constructor, so only positions are compared.
  EXPECT_EQ(box->lbsytem->Left(), 12);
  EXPECT_EQ(box->lbSys->Left(), 104);
  EXPECT_EQ(box->lbSys->Top(), 44);
  EXPECT_EQ(box->Panel1->BevelInner(), bvRaised);
  EXPECT_EQ(box->Panel1->BevelOuter(), bvLowered);
  EXPECT_EQ(box->Panel2->BevelInner(), bvLowered);
  EXPECT_EQ(box->Panel2->BevelOuter(), bvNone);
  // 225 is 0xE1, so the panel's grey has the same byte three times and the order of red and blue
  // does not matter.
  EXPECT_EQ(ColorToRGB(box->Panel2->Color()), 0xE1E1E1);
  EXPECT_EQ(box->Bevel1->Shape(), bsBottomLine);
  const TFont* name = box->lbName->Font();
  EXPECT_EQ(name->Name(), "Arial");
  // The font was set with a height of -24; the pixel height is read back as a positive number.
  EXPECT_EQ(name->PixelHeight(), 24);
  EXPECT_EQ(name->Color(), clNavy);
  EXPECT_EQ(name->Style(), fsBold | fsItalic);
  EXPECT_EQ(box->lbVersion->Font()->PixelHeight(), 13);
  EXPECT_EQ(box->Font()->PixelHeight(), 11);
}

// Presses OK from inside the modal loop and notes where the box stood.
struct ModalVisit {
  explicit ModalVisit(TAboutBox* box) : box_(box) {
    // The handler runs when the modal loop dispatches the posted message, at which point the box
    // is on screen.
    window_ = CreateWindowHandle([this](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
      // State and position are noted before the click, because the click ends the modal state they
      // describe.
      shown = box_->Visible() && box_->Modal();
      centreX = box_->Left() + box_->Width() / 2;
      centreY = box_->Top() + box_->Height() / 2;
      SimulateClick(box_->OKButton, 10, 10);
      return 0;
    }, false);
  }
  // The window's handler captures this object, so the window must not outlive it.
  ~ModalVisit() { DestroyWindow(window_); }
  void Post() { PostMessageA(window_, WM_USER, 0, 0); }

  TAboutBox* box_;
  HWND window_;
  bool shown = false;
  int centreX = 0;
  int centreY = 0;
};

TEST_F(AboutBoxTest, ShownModallyCentredFromAHiddenOwnerAndKeptBetweenShows) {
  ASSERT_FALSE(form->Visible());  // the window that asks is hidden
  ModalVisit visit(box);
  // The second round shows that closing only hides the box and that the same object can be shown
  // again.
  for (int show = 0; show < 2; ++show) {
    // Must be posted first: ShowModal returns only after the click that this message triggers.
    visit.Post();
    EXPECT_EQ(box->ShowModal(), mrOk);
    EXPECT_TRUE(visit.shown);
    // Within the width of a window frame.
    EXPECT_NEAR(visit.centreX, Screen->Width() / 2, 4);
    // Halving whole numbers and the frame around the client area can shift the centre by a few
    // pixels, hence the tolerance.
    EXPECT_NEAR(visit.centreY, Screen->Height() / 2, 4);
    EXPECT_FALSE(box->Visible());
    EXPECT_EQ(box->lbVersion->Caption(), "Version 4.04");
  }
}

}  // namespace
