/*
 * Keeps a ring of slots under one mutex and one condition variable that every change notifies.
 * head_ is the oldest slot and count_ the number of filled slots, so the next free slot is (head_
 * + count_) modulo the size. Close lets Pop drain what is left before it returns false, while
 * Cancel stops both sides at once.
 */
#include "tools/kyxhost/media/FrameQueue.h"

#include <utility>

namespace kyxhost {

FrameQueue::FrameQueue(int capacity, bool dropOldest)
    : slots_(static_cast<std::size_t>(capacity > 0 ? capacity : 1)), dropOldest_(dropOldest) {}

bool FrameQueue::Push(Image* picture, double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // For example, with 2 slots, head 0 and count 2, head becomes 1 and count 1, the wait below
  // returns at once, and the new picture goes into slot 0.
  if (dropOldest_ && count_ == slots_.size()) {
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }
  changed_.wait(lock, [&] { return cancelled_ || count_ < slots_.size(); });
  if (cancelled_) return false;
  Slot& slot = slots_[(head_ + count_) % slots_.size()];
  std::swap(slot.picture, *picture);
  slot.seconds = seconds;
  ++count_;
  changed_.notify_all();
  return true;
}

void FrameQueue::Close(const std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  closed_ = true;
  error_ = error;
  changed_.notify_all();
}

bool FrameQueue::Pop(Image* picture, double* seconds, std::string* error) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return cancelled_ || count_ > 0 || closed_; });
  // After Close, queued pictures are still returned one by one. Cancel ends popping even when
  // pictures remain.
  if (cancelled_ || count_ == 0) {
    if (!error_.empty()) *error = error_;
    return false;
  }
  Slot& slot = slots_[head_];
  std::swap(slot.picture, *picture);
  *seconds = slot.seconds;
  head_ = (head_ + 1) % slots_.size();
  --count_;
  changed_.notify_all();
  return true;
}

void FrameQueue::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  changed_.notify_all();
}

bool FrameQueue::Cancelled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancelled_;
}

}  // namespace kyxhost
