// The settings dialog's pages and the three views of the MIDI filters as they look, against their
// reference pictures.
#include <gtest/gtest.h>

#include "manager/settings/frmCfg.h"
#include "testsupport/forms/reference_image.h"
#include "testsupport/temp_root.h"

namespace {

// A card that is Slave with a manual latency, a format limit and a few MIDI filters.
ConfigBlock SampleBlock() {
  ConfigBlock block{};
  ConfigRecord& r = block.Records[1];
  r.SyncActive1 = r.SyncActive2 = -1;
  r.Latency = 25;
  r.RestrictedRate = 48000;
  r.RestrictedRes = 2;
  r.RestrictedDevIndex = -1;
  r.Kerning = 1;
  r.Preload = 12;
  r.RateMessages = -1;
  MidiFilterRecord& out1 = r.Midi[mpOut1];
  out1.OptStream = out1.FiltersOn = -1;
  out1.CommandMask[1] = 0x0005;  // note on, channels 1 and 3
  out1.CommandMask[6] = 0xFFFF;  // pitch wheel everywhere
  out1.SysDataMask = (1 << 7) | (1 << 13);
  return block;
}

TEST(SettingsScreenshot, RendersBothPagesAndTheThreeFilterViews) {
  testsupport::TempMachineRoot root;
  Application->Initialize();
  ConfigBlock block = SampleBlock();
  auto* dialog = NewForm<TdlgCfg>(nullptr, block, 1, 4);
  dialog->lstDeviceChange(dialog->lstDevice);
  testsupport::ExpectLooksAsReference(dialog, "settings-audio");
  dialog->pgMain->SetActivePage(dialog->tabMidi);
  const struct {
    TTabSheet* view;
    const char* picture;
  } views[] = {{dialog->tabCmdView, "settings-midi-by-command"},
               {dialog->tabChnView, "settings-midi-by-channel"},
               {dialog->tabMatrixView, "settings-midi-matrix"}};
  dialog->lstChannel->SetItemIndex(2);
  for (const auto& v : views) {
    dialog->pgFilterView->SetActivePage(v.view);
    dialog->pgFilterViewChange(dialog->pgFilterView);
    testsupport::ExpectLooksAsReference(dialog, v.picture);
  }
  dialog->Free();
}

}  // namespace
