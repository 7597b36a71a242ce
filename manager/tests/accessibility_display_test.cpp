// Every window of the program as assistive technology finds it: the manager and the uninstaller
// on the test desktop with a private accessibility bus, read and driven by a client of that bus
// as a screen reader or a scripted client does: roles, names, states and values checked against
// tables, a fader set and a mute pressed through the bus, a meter read while a tone plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "manager/mixer/MixerValues.h"
#include "manager/tests/manager_on_display.h"
#include "testsupport/accessibility/accessibility_bus.h"
#include "testsupport/accessibility/accessible_client.h"
#include "testsupport/child.h"
#include "testsupport/wait.h"

using namespace std::chrono_literals;
using testsupport::AccessibleObject;

namespace {

constexpr char kControl[] = "Tarn 8 Midi";

// An object that the tree must hold: its role, name and description ("" for any).
struct Expected {
  const char* role;
  const char* name;
  const char* description = "";
};

class AccessibleOnDisplay : public mgrtest::ManagerOnDisplay {
 protected:
  void SetUp() override {
    ManagerOnDisplay::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(Bus().Ready()) << "the accessibility bus did not start";
    testsupport::ConnectClient();
  }

  static testsupport::AccessibilityBus& Bus() { return testsupport::AccessibilityBus::Shared(); }

  // A program of this test on the desktop, its objects on the bus.
  std::vector<std::string> BusEnv() const {
    std::vector<std::string> env = Env();
    for (const std::string& entry : Bus().Env()) env.push_back(entry);
    return env;
  }

  // The manager started, its control window opened from the tray.
  void StartManager() {
    manager_.emplace(testsupport::ProgramPath("tarnmgr"), std::vector<std::string>{}, BusEnv());
    // The toolkit joins the bus with its first window.
    ASSERT_TRUE(OpenControlWindowFromTray());
    application_ = testsupport::WaitForApplication(manager_->Pid(), 20s);
    ASSERT_TRUE(application_) << "the manager never joined the accessibility bus";
    control_ = Window(kControl);
    ASSERT_TRUE(control_);
  }

  std::optional<AccessibleObject> Window(const std::string& name) const {
    return testsupport::WaitForWindow(*application_, name, 20s);
  }

  // The object of this role and name in a window, once it is there.
  static std::optional<AccessibleObject> Find(const AccessibleObject& window, const std::string& role,
                                              const std::string& name) {
    std::optional<AccessibleObject> found;
    testsupport::WaitFor([&] { return (found = window.Find(role, name)).has_value(); }, 10s);
    return found;
  }

  static void ExpectObjects(const AccessibleObject& window, const std::vector<Expected>& table) {
    const std::string tree = window.Tree();
    for (const Expected& e : table) {
      const auto found = window.Find([&](const AccessibleObject& o) {
        return o.Role() == e.role && o.Name() == e.name && (!*e.description || o.Description() == e.description);
      });
      EXPECT_TRUE(found) << e.role << " '" << e.name << "' [" << e.description << "] is missing in\n" << tree;
    }
  }

  // Presses a control through the bus, as a scripted client does.
  static void Press(const std::optional<AccessibleObject>& object) {
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->DoAction("Press")) << object->Name();
  }

  // The name of the object that has the focus once Tab has been pressed in a window, when it
  // differs from the last; "" when the bus hears of none.
  std::string TabbedTo(const std::string& window, const AccessibleObject& object, const std::string& last) {
    mgrtest::ManagerOnDisplay::Press(window, {"Tab"});
    std::string now;
    testsupport::WaitFor([&] {
      const auto focused = object.Find([](const AccessibleObject& o) { return o.Has("focused"); });
      return focused && (now = focused->Name()) != last;
    }, 10s);
    return now;
  }

  // Tab goes round the cycle of names in a window, once and one more step, from wherever the
  // focus was; the bus hears each step.
  void ExpectTabCycle(const std::string& window, const AccessibleObject& object,
                      const std::vector<std::string>& cycle) {
    std::string last = TabbedTo(window, object, "");
    const auto first = std::find(cycle.begin(), cycle.end(), last);
    ASSERT_NE(first, cycle.end()) << "the focus went to '" << last << "'\n" << object.Tree();
    for (size_t step = 1; step <= cycle.size(); ++step) {
      const std::string& expected = cycle[(first - cycle.begin() + step) % cycle.size()];
      const std::string now = TabbedTo(window, object, last);
      ASSERT_EQ(now, expected) << "after '" << last << "'";
      last = now;
    }
  }

  DWORD Get(const char* kind, int card, int pair) const {
    const auto result = machine_.Tarnctl(
        {"get", kind, std::to_string(card), std::to_string(2 * pair + 1) + "-" + std::to_string(2 * pair + 2)});
    return static_cast<DWORD>(std::strtoul(result.out.c_str(), nullptr, 16));
  }

  std::optional<testsupport::Process> manager_;
  std::optional<AccessibleObject> application_;
  std::optional<AccessibleObject> control_;
};

TEST_F(AccessibleOnDisplay, TheControlWindowItsSystemMenuAndTheAboutBoxReadAsTheyShow) {
  ASSERT_NO_FATAL_FAILURE(StartManager());
  ExpectObjects(*control_, {{"check box", " Analog Inputs"},
                            {"check box", " Analog Outputs"},
                            {"check box", " Einstellungen"},
                            {"check box", " Immer im Vordergrund"}});
  // Tab walks the boxes, and the bus hears where the focus is.
  const std::string window = WaitForWindow(kControl);
  std::string first;
  mgrtest::ManagerOnDisplay::Press(window, {"Tab"});
  EXPECT_TRUE(testsupport::WaitFor([&] {
    const auto focused = control_->Find([](const AccessibleObject& o) { return o.Has("focused"); });
    return focused && !(first = focused->Name()).empty();
  }, 10s)) << control_->Tree();
  mgrtest::ManagerOnDisplay::Press(window, {"Tab"});
  EXPECT_TRUE(testsupport::WaitFor([&] {
    const auto focused = control_->Find([](const AccessibleObject& o) { return o.Has("focused"); });
    return focused && focused->Role() == "check box" && focused->Name() != first;
  }, 10s)) << control_->Tree();

  // The system menu, opened with its keys, lists its entries; " Info..." opens the About box.
  mgrtest::ManagerOnDisplay::Press(window, {"alt+space"});
  std::optional<AccessibleObject> info;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    for (const AccessibleObject& top : application_->Children()) {
      if ((info = top.Find("menu item", " Info..."))) return true;
    }
    return false;
  }, 10s)) << application_->Tree();
  // The toolkit's menu runs the entry before it answers, and the About box is modal: the answer
  // may come too late for the client, so only the box tells that it worked.
  info->DoAction("Press");
  const auto about = Window("Info");
  ASSERT_TRUE(about) << application_->Tree();
  ExpectObjects(*about, {{"label", "Tarn 8 Midi"},
                         {"label", "Version 4.04"},
                         {"label", "für Windows(tm) 95/98/ME"},
                         {"label", "Sound System"},
                         {"push button", "OK"}});
  Press(about->Find("push button", "OK"));
  EXPECT_TRUE(testsupport::WaitFor([&] { return !about->Has("showing"); }, 10s));
}

TEST_F(AccessibleOnDisplay, TheInputMixersFadersMutesAndMetersAreReadAndDrivenThroughTheBus) {
  ASSERT_NO_FATAL_FAILURE(StartManager());
  Press(control_->Find("check box", " Analog Inputs"));
  const auto mixer = Window(mgrtest::kInputs);
  ASSERT_TRUE(mixer) << application_->Tree();
  ExpectObjects(*mixer, {{"slider", "Kanal 1"},
                         {"slider", "Kanal 16"},
                         {"push button", "M", "Stummschaltung Kanal 1 An/Aus"},
                         {"push button", "M", "Stummschaltung Kanal 16 An/Aus"},
                         {"check box", "Verbinde/Trenne Fader 1-2"},
                         {"check box", "Verbinde/Trenne Fader 15-16"},
                         {"check box", "Level Meter", "Zeige/VerdeckeLevel Meter Bereich"},
                         {"check box", "Fader", "Zeige/VerdeckeFader Bereich"},
                         {"progress bar", "Pegel Kanal 1"},
                         {"progress bar", "Pegel Kanal 16"},
                         {"label", "+18"},
                         {"label", "-60"}});
  // The knobs, lamps, guide lines and brackets are parts and decorations, not objects.
  EXPECT_FALSE(mixer->Find("label", "-----------"));
  EXPECT_EQ(mixer->FindAll([](const AccessibleObject& o) { return o.Role() == "slider"; }).size(), 16u);

  // Fader 1 set to the "-10" of its scale through the bus: the card's gain changes as for a
  // drag, and the linked fader 2 follows.
  const auto fader1 = Find(*mixer, "slider", "Kanal 1");
  ASSERT_TRUE(fader1 && fader1->HasValue());
  EXPECT_EQ(fader1->Minimum(), 31);
  EXPECT_EQ(fader1->Maximum(), 164);
  ASSERT_TRUE(fader1->SetValue(104));
  EXPECT_TRUE(testsupport::WaitFor([&] { return Get("in-gain", 1, 0) == MakeStereo(104 * 256, 104 * 256); }, 10s))
      << std::hex << Get("in-gain", 1, 0);
  EXPECT_EQ(fader1->Value(), 104);
  EXPECT_EQ(fader1->Description(), "-10 dB");
  EXPECT_EQ(Find(*mixer, "slider", "Kanal 2")->Value(), 104);

  // The mute of channel 2 pressed through the bus: the card mutes the right channel of 1-2.
  const auto mutes = mixer->FindAll([](const AccessibleObject& o) {
    return o.Role() == "push button" && o.Description() == "Stummschaltung Kanal 2 An/Aus";
  });
  ASSERT_EQ(mutes.size(), 1u) << mixer->Tree();
  EXPECT_FALSE(mutes[0].Has("checked"));
  EXPECT_TRUE(mutes[0].DoAction("Press"));
  EXPECT_TRUE(testsupport::WaitFor([&] { return Get("in-mute", 1, 0) == MakeStereo(0x0000, 0xFFFF); }, 10s));
  EXPECT_TRUE(testsupport::WaitFor([&] { return mutes[0].Has("checked"); }, 5s));

  // A tone of -6 dBFS on input 3, whose gain is still the card's 0 dB, reads about -6 dB on its
  // meter (input 1 has the gain set above).
  ASSERT_EQ(machine_.Tarnctl({"source", "1", "3-4", "in", "tone", "1000", "-6"}).exitCode, 0);
  const auto meter = Find(*mixer, "progress bar", "Pegel Kanal 3");
  ASSERT_TRUE(meter && meter->HasValue());
  EXPECT_TRUE(testsupport::WaitFor([&] { return meter->Value() > -8 && meter->Value() < -4; }, 10s))
      << meter->Value() << " " << meter->Description();
  EXPECT_NE(meter->Description().find(" dB"), std::string::npos) << meter->Description();
}

// Tab walks the input mixer's strips from left to right, every card's, then its check panel, and
// comes round again; the bus hears each step.
TEST_F(AccessibleOnDisplay, TabWalksTheInputMixerStripByStripAndTheBusHearsIt) {
  ASSERT_NO_FATAL_FAILURE(StartManager());
  Press(control_->Find("check box", " Analog Inputs"));
  const auto mixer = Window(mgrtest::kInputs);
  ASSERT_TRUE(mixer) << application_->Tree();
  std::vector<std::string> cycle;
  for (int pair = 0; pair < 8; ++pair)
    cycle.push_back("Verbinde/Trenne Fader " + std::to_string(2 * pair + 1) + "-" + std::to_string(2 * pair + 2));
  cycle.insert(cycle.end(), {"Level Meter", "Fader"});
  ExpectTabCycle(WaitForWindow(mgrtest::kInputs), *mixer, cycle);
}

TEST_F(AccessibleOnDisplay, TheOutputMixersRouteButtonsAreToggleButtonsWithTheirHints) {
  ASSERT_NO_FATAL_FAILURE(StartManager());
  Press(control_->Find("check box", " Analog Outputs"));
  const auto mixer = Window(mgrtest::kOutputs);
  ASSERT_TRUE(mixer) << application_->Tree();
  ExpectObjects(*mixer, {{"push button", "IN 3-4", "Monitor IN 3-4 (An/Aus)"},
                         {"push button", "OnRec"},
                         {"slider", "Kanal 1"},
                         {"progress bar", "Pegel Kanal 1"},
                         {"label", "Monitoring"}});
  // Choosing IN 3-4 for output 1-2 through the bus routes it on the card.
  const DWORD before = Get("route", 1, 0);
  Press(Find(*mixer, "push button", "IN 3-4"));
  EXPECT_TRUE(testsupport::WaitFor([&] { return Get("route", 1, 0) != before; }, 10s));
}

TEST_F(AccessibleOnDisplay, TheSettingsDialogAndTheTrayMenuReadWithTheirCaptions) {
  ASSERT_NO_FATAL_FAILURE(StartManager());
  Press(control_->Find("check box", " Einstellungen"));
  const auto settings = Window(mgrtest::kSettings);
  ASSERT_TRUE(settings) << application_->Tree();
  ExpectObjects(*settings, {{"page tab", "Audio"}, {"page tab", "Midi"}, {"push button", "Ok"}});
  Press(settings->Find("push button", "Abbruch"));
  EXPECT_TRUE(testsupport::WaitFor([&] { return !settings->Has("showing"); }, 10s));

  Click(WaitForTrayIcon(), "3");
  std::optional<AccessibleObject> open;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    for (const AccessibleObject& top : application_->Children()) {
      if ((open = top.Find("menu item", "Open"))) return top.Find("menu item", "Exit").has_value();
    }
    return false;
  }, 10s)) << application_->Tree();
}

TEST_F(AccessibleOnDisplay, TheUninstallersBoxesAndProgressWindowRead) {
  testsupport::Process uninstaller(testsupport::ProgramPath("tarnuninst"), {}, BusEnv());
  const auto application = testsupport::WaitForApplication(uninstaller.Pid(), 30s);
  ASSERT_TRUE(application);
  std::optional<AccessibleObject> warning;
  ASSERT_TRUE(testsupport::WaitFor([&] { return (warning = application->Find("push button", "Yes")).has_value(); },
                                   30s))
      << application->Tree();
  Press(warning);
  std::optional<AccessibleObject> progress;
  ASSERT_TRUE(testsupport::WaitFor([&] {
    return (progress = application->Find("label", "Progress of deinstallation process:")).has_value();
  }, 30s)) << application->Tree();
}

}  // namespace
