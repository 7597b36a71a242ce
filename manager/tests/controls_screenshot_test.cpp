// The About box and a mixer strip as they look, against their reference pictures.
#include <gtest/gtest.h>

#include "manager/controls/audioctl32.h"
#include "manager/shell/about.h"
#include "manager/tests/controls_fixture.h"
#include "platform/winmm/timer.h"
#include "testsupport/forms/reference_image.h"

namespace {

TEST_F(ControlsTest, RendersTheAboutBox) {
  auto* box = NewForm<TAboutBox>(Application);
  testsupport::ExpectLooksAsReference(box, "about");
  // The box is owned by Application and not by the fixture's form, so the test frees it itself.
  box->Free();
}

TEST_F(ControlsTest, RendersEightFadersUnderEightMetersWithHeldPeaks) {
  winmm::UseTestClock();  // the meters fall only where the test says
  // Each meter first jumps to its peak, then falls by the given steps, then receives the level. As
  // a level never darkens lamps, one below the fallen bar leaves the bar where it is.
  const struct {
    int peak, fallSteps, level, position;
  } strips[] = {{32767, 6, 20000, 164}, {30000, 10, 9000, 140}, {20000, 4, 3000, 120},
                {12000, 12, 500, 98},   {32767, 30, 0, 70},     {6000, 3, 2000, 50},
                {25000, 8, 14000, 31},  {1500, 2, 300, 110}};
  form->SetBounds(0, 0, 330, 340);
  host->SetBounds(0, 0, form->ClientWidth(), form->ClientHeight());
  host->SetColor(clBtnFace);
  for (int i = 0; i < 8; ++i) {
    const auto& s = strips[i];
    auto* meter = new TLevelMeter(form);
    meter->SetParent(host);
    // The columns are 40 pixels apart. Meter and track share a centre line: 12 + 18 / 2 and 19 + 4
    // / 2 are both 21.
    meter->SetBounds(12 + 40 * i, 10, 18, 163);
    meter->SetLumiHeight(5);
    meter->SetNumLumisRed(1);
    meter->SetNumLumisOrange(12);
    meter->SetTimerInterval(40);
    // 3000 over 40 is a hold of 75 ticks, well above the longest fall of 30 steps, so the peaks
    // are still lit in the picture.
    meter->LevelMaxHold = 3000;
    meter->SetLevel(s.peak);
    for (int step = 0; step < s.fallSteps; ++step) {
      TMessage tick{WM_METER_FALL, 0, 0, 0};
      meter->WMMeterFall(tick);
    }
    meter->SetLevel(s.level);

    auto* slider = new TSlider(form);
    slider->SetParent(host);
    slider->SetBounds(19 + 40 * i, 196, 4, 112);
    slider->SetMax(164);
    slider->SetMin(31);
    slider->SetMoveRestriction(6);
    slider->SetBtnHeight(26);
    slider->SetBtnWidth(18);
    slider->SetPosition(s.position);
  }
  form->Show();
  // Lets the form finish painting before it is compared.
  Application->ProcessMessages();
  testsupport::ExpectLooksAsReference(form, "meters_and_faders");
}

}  // namespace
