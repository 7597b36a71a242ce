// Renders the settings dialog's pages and the three views of the MIDI filters into the build's
// screenshots folder, to be looked at and compared with the form's design.
#include <gtest/gtest.h>

#include <filesystem>

#include "forms/render.h"
#include "manager/settings/frmCfg.h"
#include "platform/files/machine.h"
#include "testsupport/temp_root.h"

namespace {

std::filesystem::path ScreenshotPath(const std::string& name) {
  const auto folder = machine::ProgramDir().parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  return folder / name;
}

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
  EXPECT_TRUE(RenderToPng(dialog, ScreenshotPath("settings-audio.png").string()));
  dialog->pgMain->SetActivePage(dialog->tabMidi);
  const struct {
    TTabSheet* view;
    const char* file;
  } views[] = {{dialog->tabCmdView, "settings-midi-by-command.png"},
               {dialog->tabChnView, "settings-midi-by-channel.png"},
               {dialog->tabMatrixView, "settings-midi-matrix.png"}};
  dialog->lstChannel->SetItemIndex(2);
  for (const auto& v : views) {
    dialog->pgFilterView->SetActivePage(v.view);
    dialog->pgFilterViewChange(dialog->pgFilterView);
    const auto path = ScreenshotPath(v.file);
    EXPECT_TRUE(RenderToPng(dialog, path.string()));
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
  }
  dialog->Free();
}

}  // namespace
