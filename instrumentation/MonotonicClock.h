// The monotonic time base of the performance log.
#pragma once

namespace kyx {

// Seconds since an arbitrary fixed point; never goes back.
double MonotonicSeconds();

}  // namespace kyx
