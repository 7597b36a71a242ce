// Registry costs in a fresh machine root: one value write, one value read, a window placement's
// worth of values (20) saved in one transaction, and the export of a key with 50,000 values or
// 50,000 subkeys.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/registry/regfile.h"
#include "platform/registry/registry.h"
#include "testsupport/temp_root.h"

namespace {

// Creates the section or opens it if it is there. Callers set up their TempMachineRoot first, so
// that the key lies in it, and close the handle themselves.
HKEY OpenSection() {
  HKEY key = 0;
  RegCreateKeyExA(HKEY_CURRENT_USER, "software\\Veltra\\Tarn 8 Midi\\Tarn 8 Midi Analog Inputs", 0,
                  nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

void BM_RegistryValueWrite(benchmark::State& state) {
  testsupport::TempMachineRoot root;
  const HKEY key = OpenSection();
  DWORD v = 0;
  for (auto _ : state) {
    // A new number each pass, so every write changes the stored value instead of repeating it.
    ++v;
    if (RegSetValueExA(key, "Top", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) != ERROR_SUCCESS) {
      state.SkipWithError("write failed");
    }
  }
  RegCloseKey(key);
}
// Five repetitions, of which only the aggregates such as mean, median and deviation are printed.
BENCHMARK(BM_RegistryValueWrite)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RegistryValueRead(benchmark::State& state) {
  testsupport::TempMachineRoot root;
  const HKEY key = OpenSection();
  const DWORD v = 120;
  // Stored once before the loop, so the figure holds reads alone.
  RegSetValueExA(key, "Top", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  for (auto _ : state) {
    DWORD out = 0;
    // The query takes the buffer's size here and writes the data's length back, so it is set anew
    // for each read.
    DWORD size = sizeof out;
    if (RegQueryValueExA(key, "Top", nullptr, nullptr, reinterpret_cast<BYTE*>(&out), &size) != ERROR_SUCCESS) {
      state.SkipWithError("read failed");
    }
    // Makes the value count as used, so the compiler cannot drop the work that produced it.
    benchmark::DoNotOptimize(out);
  }
  RegCloseKey(key);
}
BENCHMARK(BM_RegistryValueRead)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RegistryPlacementSave(benchmark::State& state) {
  testsupport::TempMachineRoot root;
  const HKEY key = OpenSection();
  std::string names[20];
  // The names are built ahead of the loop to keep string formatting out of the measured time.
  for (int i = 0; i < 20; ++i) names[i] = "Value" + std::to_string(i);
  DWORD v = 0;
  for (auto _ : state) {
    // One iteration is a whole save: opening the transaction, 20 writes and the commit. The time
    // reported is therefore for all 20 values, not for one.
    registry::Transaction transaction;
    for (const auto& name : names) {
      ++v;
      RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    }
    if (transaction.Commit() != ERROR_SUCCESS) state.SkipWithError("commit failed");
  }
  RegCloseKey(key);
}
BENCHMARK(BM_RegistryPlacementSave)->Repetitions(5)->ReportAggregatesOnly(true);

constexpr int kManyItems = 50000;

// Export of one key whose values or subkeys are many, each found in one pass (target: under 1 s).
void BM_RegistryExportOfManyValues(benchmark::State& state) {
  testsupport::TempMachineRoot root;
  const HKEY key = OpenSection();
  {
    // All the values go in under a single transaction, which is committed and out of scope before
    // the first export. None of this filling is timed, since the clock starts with the loop over
    // state.
    registry::Transaction transaction;
    for (DWORD i = 0; i < kManyItems; ++i) {
      const std::string name = "Value" + std::to_string(i);
      RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), sizeof i);
    }
    transaction.Commit();
  }
  RegCloseKey(key);
  for (auto _ : state) {
    std::string text;
    // Exports the whole user root, so the few keys above the section are in the text as well. The
    // string starts empty each pass, which puts its growth into the figure.
    if (registry::ExportText("HKEY_CURRENT_USER", &text) != ERROR_SUCCESS) state.SkipWithError("export failed");
    benchmark::DoNotOptimize(text);
  }
}
// The count is fixed at three exports rather than chosen by the library, and the time shown is the
// average of one export in milliseconds.
BENCHMARK(BM_RegistryExportOfManyValues)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RegistryExportOfManySubkeys(benchmark::State& state) {
  testsupport::TempMachineRoot root;
  const HKEY key = OpenSection();
  {
    registry::Transaction transaction;
    for (int i = 0; i < kManyItems; ++i) {
      HKEY sub = 0;
      const std::string name = "Key" + std::to_string(i);
      RegCreateKeyExA(key, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &sub, nullptr);
      // Closed at once, so the 50,000 subkeys never have more than one of their handles open at a
      // time.
      RegCloseKey(sub);
    }
    transaction.Commit();
  }
  RegCloseKey(key);
  for (auto _ : state) {
    std::string text;
    if (registry::ExportText("HKEY_CURRENT_USER", &text) != ERROR_SUCCESS) state.SkipWithError("export failed");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_RegistryExportOfManySubkeys)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Supplies main, which runs the benchmarks registered above and accepts the library's own options,
// such as a name filter.
BENCHMARK_MAIN();
