/*
 * Decides from missing and received replies whether a request may go out.
 */
#include "driver/client/answer_watch.h"

#include <algorithm>

namespace tarn::cardclient {

void AnswerWatch::NoAnswer(Clock::time_point now) {
  // A failed probe changes nothing here: MaySend already set the next interval.
  if (answering_) {
    answering_ = false;
    backOff_ = kFirstBackOff;
    nextTry_ = now + backOff_;
  }
}

void AnswerWatch::Answered() {
  answering_ = true;
  backOff_ = std::chrono::milliseconds(0);
}

bool AnswerWatch::MaySend(Clock::time_point now) {
  if (answering_) return true;
  if (now < nextTry_) return false;
  // Silence gives 250, 500, 1000, then 2000 ms.
  backOff_ = std::min(backOff_ * 2, kLongestBackOff);
  nextTry_ = now + backOff_;
  return true;
}

}  // namespace tarn::cardclient
