/*
 * Takes the place of the message box peer for its own lifetime, answering each request from a
 * queue the test fills.
 */
#include "testsupport/msgbox_recorder.h"

namespace testsupport {

MessageBoxRecorder::MessageBoxRecorder() {
  previous_ = SetMessageBoxPeer([this](const MessageBoxRequest& r) {
    std::lock_guard lock(mutex_);
    boxes_.push_back(r);
    if (answers_.empty()) return DefaultAnswer(r.flags);
    const int a = answers_.front();
    answers_.pop_front();
    return a;
  });
}

// Puts back the peer found at construction, so nested recorders must go in reverse order.
MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxPeer(previous_); }

void MessageBoxRecorder::Answer(std::initializer_list<int> answers) {
  std::lock_guard lock(mutex_);
  answers_.insert(answers_.end(), answers);
}

std::vector<MessageBoxRequest> MessageBoxRecorder::boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

}  // namespace testsupport
