// A small bounded queue of pictures between two threads. Buffers are swapped
// in and out, never copied, so once every slot has held a picture of the
// running size nothing is allocated any more.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "tools/kyxhost/lib/Image.h"

namespace kyxhost {

class FrameQueue {
 public:
  // `dropOldest`: a full queue throws its oldest picture away instead of
  // making the producer wait (a camera must not fall behind).
  FrameQueue(int capacity, bool dropOldest);

  // Producer: swaps *picture into the queue (*picture gets a spare buffer
  // back). Waits while the queue is full. False once the consumer cancelled.
  bool Push(Image* picture, double seconds);
  // Producer: no more pictures; `error` is empty at a clean end.
  void Close(const std::string& error);

  // Consumer: waits for the next picture and swaps it into *picture. False
  // at the end, with *error set when the producer failed.
  bool Pop(Image* picture, double* seconds, std::string* error);
  // Consumer: stops taking pictures; a waiting producer wakes and gives up.
  void Cancel();
  bool Cancelled() const;

 private:
  struct Slot {
    Image picture;
    double seconds = 0.0;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool dropOldest_;
  bool closed_ = false;
  bool cancelled_ = false;
  std::string error_;
};

}  // namespace kyxhost
