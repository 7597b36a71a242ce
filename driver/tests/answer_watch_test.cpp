// The back-off of a connection whose service stopped answering, on a clock the test moves.
#include <gtest/gtest.h>

#include "driver/client/answer_watch.h"

namespace tarn::cardclient {
namespace {

using namespace std::chrono_literals;

TEST(AnswerWatch, AfterNoAnswerOneRequestPerGrowingIntervalGoesOutUntilAReplyComes) {
  AnswerWatch watch;
  const AnswerWatch::Clock::time_point t0{};
  EXPECT_TRUE(watch.MaySend(t0));
  watch.NoAnswer(t0);
  EXPECT_FALSE(watch.answering());
  struct Step {
    std::chrono::milliseconds at;
    bool sent;
  } steps[] = {
      {0ms, false},    {249ms, false},  {250ms, true},    // the first interval
      {251ms, false},  {749ms, false},  {750ms, true},    // doubled: 500 ms
      {1749ms, false}, {1750ms, true},                    // 1 s
      {3749ms, false}, {3750ms, true},                    // 2 s
      {5749ms, false}, {5750ms, true},                    // and no longer
  };
  for (const auto& step : steps) EXPECT_EQ(watch.MaySend(t0 + step.at), step.sent) << step.at.count();
  // A probe that gets no answer either changes nothing of the interval.
  watch.NoAnswer(t0 + 5850ms);
  EXPECT_FALSE(watch.MaySend(t0 + 7749ms));
  // A reply, late or not, opens the way at once; the next silence starts from the first interval.
  watch.Answered();
  EXPECT_TRUE(watch.answering());
  EXPECT_TRUE(watch.MaySend(t0 + 7749ms));
  EXPECT_TRUE(watch.MaySend(t0 + 7749ms));
  watch.NoAnswer(t0 + 8s);
  EXPECT_FALSE(watch.MaySend(t0 + 8s + 249ms));
  EXPECT_TRUE(watch.MaySend(t0 + 8s + 250ms));
}

}  // namespace
}  // namespace tarn::cardclient
