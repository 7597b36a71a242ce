// Cost of the mixers' metering on the user-interface thread: one fall step over 32 meters of 40
// lamps, and one level update of 32 meters, each with the repaint it causes (widgets shown on the
// offscreen platform).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "forms/extctrls.h"
#include "forms/forms.h"
#include "manager/controls/audioctl32.h"
#include "testsupport/temp_root.h"

namespace {

constexpr int kMeters = 32;

// A shown window with 32 meters as the mixers set them up, on a panel that draws them.
class MeterWall {
 public:
  MeterWall() {
    Application->Initialize();
    form_ = NewForm<TForm>(Application);
    form_->SetBounds(0, 0, 8 * 40 + 20, 4 * 175 + 20);
    auto* panel = new TPanel(form_);
    panel->SetAlign(alClient);
    panel->SetParent(form_);
    for (int i = 0; i < kMeters; ++i) {
      auto* meter = new TLevelMeter(form_);
      meter->SetParent(panel);
      meter->SetBounds(10 + (i % 8) * 40, 10 + (i / 8) * 175, 18, 163);
      meter->SetLumiHeight(5);
      meter->SetNumLumisRed(1);
      meter->SetNumLumisOrange(12);
      meter->SetTimerInterval(40);
      meter->LevelMaxHold = 3000;
      meters_.push_back(meter);
    }
    form_->Show();
    Application->ProcessMessages();
  }
  ~MeterWall() {
    form_->Free();
    Application->ProcessMessages();
  }

  void Fall() {
    for (TLevelMeter* meter : meters_) {
      TMessage tick{WM_METER_FALL, 0, 0, 0};
      meter->WMMeterFall(tick);
    }
  }
  void Levels(int level) {
    for (TLevelMeter* meter : meters_) meter->SetLevel(level);
  }
  static void Paint() { Application->ProcessMessages(); }
  TLevelMeter* First() const { return meters_.front(); }

 private:
  TForm* form_ = nullptr;
  std::vector<TLevelMeter*> meters_;
};

MeterWall& Wall() {
  static testsupport::TempMachineRoot root;
  static MeterWall wall;
  return wall;
}

// Every meter darkens one lamp per step; refilled (untimed) before the bars are empty.
void BM_FallStep32Meters(benchmark::State& state) {
  MeterWall& wall = Wall();
  int left = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      wall.Levels(32767);
      MeterWall::Paint();
      left = 35;
      state.ResumeTiming();
    }
    wall.Fall();
    MeterWall::Paint();
    --left;
  }
}
BENCHMARK(BM_FallStep32Meters)->Unit(benchmark::kMicrosecond);

// Levels as the poll brings them: after two fall steps (untimed), a level that lights the
// lamps again.
void BM_LevelUpdate32Meters(benchmark::State& state) {
  MeterWall& wall = Wall();
  wall.Levels(20000);
  MeterWall::Paint();
  for (auto _ : state) {
    state.PauseTiming();
    wall.Fall();
    wall.Fall();
    MeterWall::Paint();
    state.ResumeTiming();
    wall.Levels(20000);
    MeterWall::Paint();
  }
}
BENCHMARK(BM_LevelUpdate32Meters)->Unit(benchmark::kMicrosecond);

// The same update without letting the toolkit paint: what the meters' own logic costs.
void BM_LevelUpdate32MetersWithoutPaint(benchmark::State& state) {
  MeterWall& wall = Wall();
  for (auto _ : state) {
    state.PauseTiming();
    wall.Fall();
    wall.Fall();
    state.ResumeTiming();
    wall.Levels(20000);
  }
  MeterWall::Paint();
}
BENCHMARK(BM_LevelUpdate32MetersWithoutPaint)->Unit(benchmark::kMicrosecond);

// The repaint of a single lamp, and a pass of the loop with nothing to paint: the fixed costs
// that the figures above are made of.
void BM_OneLampOneMeter(benchmark::State& state) {
  TLevelMeter* meter = Wall().First();
  bool on = false;
  for (auto _ : state) {
    on = !on;
    meter->Lumi(5)->SetOn(on);
    MeterWall::Paint();
  }
}
BENCHMARK(BM_OneLampOneMeter)->Unit(benchmark::kMicrosecond);

void BM_IdlePass(benchmark::State& state) {
  Wall();
  for (auto _ : state) MeterWall::Paint();
}
BENCHMARK(BM_IdlePass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
