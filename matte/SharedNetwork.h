// The network's GPU side shared by every instance in one GL context:
// programs, weights and tensors are made once per context and kept while an
// instance holds them. Instances run on the host's render thread one after the
// other, so they can share the tensors as scratch.
#pragma once

#include <string>

#include "matte/SegmentationNetwork.h"

namespace kyx {

// The current context's network, made (programs compiled, weights uploaded)
// when this context has none; null and `error` on failure.
SegmentationNetwork* AcquireNetwork(std::string& error);
void ReleaseNetwork(SegmentationNetwork*& network);

}  // namespace kyx
