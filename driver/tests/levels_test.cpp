#include <gtest/gtest.h>

#include <cstdint>

#include "driver/protocol/levels.h"

namespace proto = tarn::proto;

namespace {

struct Label {
  std::uint16_t word;
  double db;
};

// Fader positions where the knob stands at each scale label of the panels.
constexpr Label kInputLabels[] = {{0xA400, 18}, {0x9500, 10}, {0x8000, 0},   {0x6700, -10},
                                  {0x5400, -20}, {0x3500, -30}, {0x2200, -40}};
constexpr Label kOutputLabels[] = {{0xFE00, 0},   {0xCC00, -10}, {0x9600, -20}, {0x6200, -30},
                                   {0x4600, -40}, {0x2E00, -45}, {0x0E00, -60}};

}  // namespace

TEST(GainLaw, AFaderAtAScaleLabelAppliesThatLabelsGain) {
  for (const auto& label : kInputLabels) {
    EXPECT_DOUBLE_EQ(proto::InputGainDb(label.word), label.db) << std::hex << label.word;
  }
  for (const auto& label : kOutputLabels) {
    EXPECT_DOUBLE_EQ(proto::OutputLevelDb(label.word).value_or(-999), label.db) << std::hex << label.word;
  }
}

TEST(GainLaw, EveryWordIsLouderThanTheOneBelowItsPositionAndOnlyTheLowestIsSilent) {
  for (int position = 1; position < 256; ++position) {
    EXPECT_LT(proto::InputGainDb((position - 1) << 8), proto::InputGainDb(position << 8)) << position;
  }
  EXPECT_FALSE(proto::OutputLevelDb(0x01FF).has_value());
  for (int position = 2; position < 128; ++position) {
    EXPECT_LT(*proto::OutputLevelDb((position - 1) << 9), *proto::OutputLevelDb(position << 9)) << position;
  }
  // The bottom of each fader lies past its scale's last label, still quieter and never silent.
  EXPECT_LT(proto::InputGainDb(0x1F00), -40);
  EXPECT_LT(*proto::OutputLevelDb(0x0800), -60);
}
