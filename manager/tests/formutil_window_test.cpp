// Stay on top and closing and freeing a window held in a variable.
#include <vector>

#include "forms/winpos.h"
#include "manager/controls/Formutil.h"
#include "manager/tests/formutil_fixture.h"

namespace {

using FormutilWindowTest = FormutilTest;

TEST_F(FormutilWindowTest, StayOnTopSwitchesTheBandWithoutMovingOrActivating) {
  Build([](TBuiltForm* f) { f->SetBounds(50, 60, 300, 200); });
  const int width = form->Width();  // with the frame of a window of its kind, when one was seen
  for (bool on : {true, false, true}) {
    SCOPED_TRACE(on);
    SetStayOnTop(form, on);
    EXPECT_EQ(form->TopMost(), on);
    EXPECT_EQ((GetWindowLongA(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, on);
    EXPECT_EQ(form->Left(), 50);
    EXPECT_EQ(form->Top(), 60);
    EXPECT_EQ(form->Width(), width);
    EXPECT_EQ(form->ClientWidth(), 300);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(form->Active());
  }
}

TEST_F(FormutilWindowTest, CloseAndFreeFormClosesDestroysAndForgets) {
  std::vector<std::string> events;
  TBuiltForm* mixer = NewForm<TBuiltForm>(Application, [](TBuiltForm*) {});
  mixer->OnClose = [&](TObject*, TCloseAction& action) {
    events.push_back("close");
    action = caFree;  // also posts a release, which must find nothing left
  };
  mixer->OnDestroy = [&](TObject*) { events.push_back(mixer ? "destroy, still held" : "destroy"); };
  mixer->Show();
  CloseAndFreeForm(mixer);
  Application->ProcessMessages();
  EXPECT_EQ(mixer, nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"close", "destroy"}));

  CloseAndFreeForm(mixer);  // nothing held: nothing happens
  EXPECT_EQ(mixer, nullptr);
}

}  // namespace
