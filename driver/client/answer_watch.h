// Whether the card service answers a connection, and when to try it again after it did not.
//
// A request that got no reply in time marks the service as not answering. From then on nothing
// is sent until a reply arrives (to any request, late ones included) or a back-off interval has
// passed; each interval lets one request through, and the interval doubles up to a limit while
// the service stays silent. Times are given by the caller, so a test drives the clock.
#pragma once
#include <chrono>

namespace tarn::cardclient {

class AnswerWatch {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFirstBackOff{250};
  static constexpr std::chrono::milliseconds kLongestBackOff{2000};

  // A request got no reply within its wait.
  void NoAnswer(Clock::time_point now);
  // A reply arrived.
  void Answered();
  // Whether a request may be sent now; a request let through while the service does not answer
  // starts the next back-off interval.
  bool MaySend(Clock::time_point now);
  bool answering() const { return answering_; }

 private:
  bool answering_ = true;
  std::chrono::milliseconds backOff_{0};
  Clock::time_point nextTry_{};
};

}  // namespace tarn::cardclient
