#include "core/RenderTargetPool.h"

#include <list>
#include <memory>

#include "ffgl/ContextKey.h"

namespace kyx {

namespace {
// Made on first use; entries may outlive any one instance. A plain static, so
// that a host unloading the library gets its memory back (entries never touch
// GL when destroyed).
std::list<std::unique_ptr<PoolEntry>>& Pool() {
  static std::list<std::unique_ptr<PoolEntry>> pool;
  return pool;
}

bool Matches(const PoolEntry& entry, void* context, int width, int height) {
  return entry.context == context && entry.width == width && entry.height == height &&
         entry.format == GL_RGBA8 && entry.target.Exists();
}
}  // namespace

bool AcquireShared(SharedTarget& reference, int width, int height) {
  void* context = ffgl::CurrentGlContextKey();
  if (reference.entry && Matches(*reference.entry, context, width, height)) return true;
  ReleaseShared(reference);
  for (auto& entry : Pool()) {
    if (Matches(*entry, context, width, height)) {
      ++entry->count;
      reference.entry = entry.get();
      return true;
    }
  }
  auto entry = std::make_unique<PoolEntry>();
  entry->context = context;
  entry->width = width;
  entry->height = height;
  entry->count = 1;
  if (!entry->target.Initialise(width, height, GL_RGBA8)) return false;
  reference.entry = entry.get();
  Pool().push_back(std::move(entry));
  return true;
}

void ReleaseShared(SharedTarget& reference) {
  PoolEntry* entry = reference.entry;
  if (!entry) return;
  reference.entry = nullptr;
  if (entry->count-- >= 2) return;
  auto& pool = Pool();
  for (auto it = pool.begin(); it != pool.end(); ++it) {
    if (it->get() == entry) {
      entry->target.Release();
      pool.erase(it);
      return;
    }
  }
}

std::size_t SharedPoolEntryCount() { return Pool().size(); }

}  // namespace kyx
