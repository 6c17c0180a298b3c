// The empty background of a fixed camera: per pixel and channel, the median
// of the pictures given. A person who passes covers a pixel in fewer than
// half of them, so the median is the background there.
#pragma once

#include <vector>

#include "tools/kyxhost/lib/Image.h"

namespace kyx_quality {

// All pictures the same size; the plate is opaque. With an even count the
// upper of the two middle values is taken.
kyxhost::Image MedianPlate(const std::vector<kyxhost::Image>& pictures);

}  // namespace kyx_quality
