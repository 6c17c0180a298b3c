/*
 * POSIX form, using the reentrant localtime_r.
 */
#include "instrumentation/LocalTime.h"

namespace kyx {

bool ToLocalTime(std::time_t wallTime, std::tm* local) { return localtime_r(&wallTime, local) != nullptr; }

}  // namespace kyx
