// Two targets of one size and an index naming the newest: a pass reads the
// newest, writes the other, then flips the index.
#pragma once

#include "ffgl/ffglex/FFGLFBO.h"

namespace kyx {

// A warm-up counter: a memory's pass blends with its history only once the
// counter, set to 2 whenever the memory is made or restarted, is down to 0.
inline float WarmFlag(int counter) { return counter == 0 ? 1.0f : 0.0f; }
inline void CountDown(int& counter) {
  if (counter > 0) --counter;
}

struct TargetPair {
  ffglex::FFGLFBO target[2];
  int index = 0;

  ffglex::FFGLFBO& Newest() { return target[index]; }
  ffglex::FFGLFBO& Other() { return target[index ^ 1]; }
  const ffglex::FFGLFBO& Newest() const { return target[index]; }
  void Flip() { index ^= 1; }
  // After a pass wrote Other(): that target becomes the newest and the
  // warm-up counts down; returns the newest texture.
  GLuint Advance(int& warm) {
    Flip();
    CountDown(warm);
    return Newest().GetTextureId();
  }
  bool BothExist() const { return target[0].Exists() && target[1].Exists(); }
  void Release() {
    target[0].Release();
    target[1].Release();
  }
};

}  // namespace kyx
