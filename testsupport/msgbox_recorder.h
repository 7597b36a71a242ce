// Records every message box and answers it as the test says, instead of showing it.
#pragma once
#include <deque>
#include <mutex>
#include <vector>

#include "platform/user/msgbox.h"

namespace testsupport {

class MessageBoxRecorder {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  // Answers for the next boxes, in order; after them each box gets its default answer.
  void Answer(std::initializer_list<int> answers);
  std::vector<MessageBoxRequest> boxes() const;

 private:
  mutable std::mutex mutex_;
  std::vector<MessageBoxRequest> boxes_;
  std::deque<int> answers_;
  MessageBoxPeer previous_;
};

}  // namespace testsupport
