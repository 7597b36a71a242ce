// Figures of the settings dialog on a 4-card machine, in this process on the offscreen platform,
// through rundll, the driver module and the card service: from the click on "Einstellungen" to
// the dialog shown (with the "getconfig" request, the making and the showing of the dialog
// alone beside it), and an Apply round trip.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "forms/forms.h"
#include "forms/simulate.h"
#include "manager/bench/bench_support.h"
#include "manager/settings/frmCfg.h"
#include "manager/shell/Mixctrl.h"
#include "manager/shell/about.h"
#include "testsupport/installed_machine.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

}  // namespace

int main() {
  testsupport::InstalledMachine machine(4);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application->Initialize();
  Application->CreateForm(AboutBox);
  MixControlWnd = NewForm<TMixControlWnd>(Application);
  MixControlWnd->Show();
  Application->ProcessMessages();

  std::vector<double> openMs, readMs, applyMs;
  for (int run = 0; run < 15; ++run) {
    const auto t0 = Clock::now();
    SimulateClick(MixControlWnd->chkSettings, 6, 6);
    Application->ProcessMessages();
    const bool shown = dlgCfg != nullptr && dlgCfg->Visible();
    openMs.push_back(MsSince(t0));
    if (!shown) {
      std::printf("bench_settings: the dialog did not open\n");
      return 1;
    }
    dlgCfg->chkWriteIsPlayCursor->SetChecked(!dlgCfg->chkWriteIsPlayCursor->Checked());
    const auto t1 = Clock::now();
    SimulateClick(dlgCfg->btnApply, 10, 10);
    applyMs.push_back(MsSince(t1));
    SimulateClick(dlgCfg->btnCancel, 10, 10);
    Application->ProcessMessages();

    ConfigBlock block{};
    const auto t2 = Clock::now();
    ReadConfigBlock(block);
    readMs.push_back(MsSince(t2));
  }
  std::printf("click on \"Einstellungen\" to the settings dialog shown, 4 cards: median %.1f ms over %zu "
              "(target < 60)\n", bench::Median(openMs), openMs.size());
  std::printf("  of which a \"getconfig\" request alone: median %.1f ms\n", bench::Median(readMs));
  ConfigBlock probe{};
  ReadConfigBlock(probe);
  std::vector<double> makeMs, showMs;
  for (int run = 0; run < 9; ++run) {
    const auto t0 = Clock::now();
    auto* dialog = NewForm<TdlgCfg>(MixControlWnd, probe, 0, 4);
    makeMs.push_back(MsSince(t0));
    const auto t1 = Clock::now();
    dialog->Show();
    Application->ProcessMessages();
    showMs.push_back(MsSince(t1));
    dialog->Free();
  }
  std::printf("  of which making the dialog: median %.1f ms; showing it: median %.1f ms\n", bench::Median(makeMs),
              bench::Median(showMs));
  std::printf("Apply round trip (\"reconfigurable\" and \"setconfig\"): median %.1f ms over %zu\n",
              bench::Median(applyMs), applyMs.size());
  MixControlWnd->Free();
  MixControlWnd = nullptr;
  Application->DestroyOwnedComponents();
  return 0;
}
