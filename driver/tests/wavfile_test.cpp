// Reading WAV files: the formats that play, and the faults named as they are.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "driver/service/wavfile.h"
#include "driver/tests/wav_bytes.h"
#include "testsupport/temp_root.h"

namespace tarn::test {
namespace {

TEST(WavFile, PlainAndExtensiblePcmReadWithTheirRateOthersAreNamedByTheirFault) {
  testsupport::TempMachineRoot root;
  struct Case {
    const char* name;
    WavLayout layout;
    const char* fault;  // null: it reads
  } cases[] = {
      {"pcm mono", {.rate = 22050, .channels = 1, .frames = 2205}, nullptr},
      {"extensible stereo", {.rate = 44100, .channels = 2, .frames = 441, .extensible = true}, nullptr},
      {"extensible float", {.extensible = true, .subFormat = 3}, ": only 16-bit PCM, mono or stereo, is supported"},
      {"no fmt", {.fmt = false}, " has no fmt chunk"},
      {"data first", {.dataBeforeFmt = true}, ": its data chunk comes before its fmt chunk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = root.path() / "sound.wav";
    std::ofstream(path, std::ios::binary) << WavBytes(c.layout);
    std::string error;
    const auto wav = service::LoadWav(path, &error);
    if (c.fault) {
      EXPECT_FALSE(wav);
      EXPECT_EQ(error, path.string() + c.fault);
      continue;
    }
    ASSERT_TRUE(wav) << error;
    EXPECT_EQ(wav->rate, c.layout.rate);
    ASSERT_EQ(wav->frames(), c.layout.frames);
    EXPECT_FLOAT_EQ(wav->samples[0], 1.0f);
    EXPECT_FLOAT_EQ(wav->samples[1], 1.0f);  // the right channel of a mono file is its left
    EXPECT_FLOAT_EQ(wav->samples[2 * 24], -1.0f);
  }
}

}  // namespace
}  // namespace tarn::test
