/*
 * Keeps one reference-counted SegmentationNetwork for each GL context. AcquireNetwork looks up the
 * current context's key and raises that entry's count, or else builds and initialises a new
 * network and stores it with a count of 1. ReleaseNetwork finds the entry by its network pointer,
 * lowers the count, and at zero releases the GL objects and erases the entry.
 */
#include "matte/SharedNetwork.h"

#include <list>
#include <memory>

#include "ffgl/ContextKey.h"

namespace kyx {

namespace {

struct NetworkEntry {
  void* context = nullptr;
  int count = 0;
  std::unique_ptr<SegmentationNetwork> network;
};

// A plain static so that a host unloading the library gets the memory back;
// entries never touch GL when destroyed.
std::list<NetworkEntry>& Entries() {
  static std::list<NetworkEntry> entries;
  return entries;
}

}  // namespace

SegmentationNetwork* AcquireNetwork(std::string& error) {
  void* context = ffgl::CurrentGlContextKey();
  for (NetworkEntry& entry : Entries()) {
    if (entry.context == context) {
      ++entry.count;
      return entry.network.get();
    }
  }
  auto network = std::make_unique<SegmentationNetwork>(net::SegmentationNetwork());
  // A failed Init adds no entry, so the next acquire in this context tries again.
  if (!network->Init(error)) return nullptr;
  Entries().push_back({context, 1, std::move(network)});
  return Entries().back().network.get();
}

void ReleaseNetwork(SegmentationNetwork*& network) {
  if (!network) return;
  auto& entries = Entries();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->network.get() != network) continue;
    if (--it->count == 0) {
      it->network->Release();
      entries.erase(it);
    }
    break;
  }
  // The caller's pointer is cleared even when no entry matched it.
  network = nullptr;
}

}  // namespace kyx
