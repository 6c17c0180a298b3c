// Process-wide RGBA8 scratch targets keyed by GL context and size, lent to
// every instance that draws at that size in that context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ffgl/ffglex/FFGLFBO.h"

namespace kyx {

struct PoolEntry {
  void* context = nullptr;
  int width = 0;
  int height = 0;
  GLenum format = GL_RGBA8;
  std::int32_t count = 0;
  ffglex::FFGLFBO target;
};

// An instance's hold on one pool entry, or on none.
struct SharedTarget {
  PoolEntry* entry = nullptr;

  bool Held() const { return entry != nullptr; }
  ffglex::FFGLFBO* Target() const { return entry ? &entry->target : nullptr; }
};

bool AcquireShared(SharedTarget& reference, int width, int height);
void ReleaseShared(SharedTarget& reference);

// Entries currently in the pool (all contexts).
std::size_t SharedPoolEntryCount();

}  // namespace kyx
